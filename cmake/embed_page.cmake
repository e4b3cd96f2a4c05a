# Writes OUT, a C++ source that holds TEMPLATE (the web build's template of
# the page that carries a patch) for kvt page, or an empty one when that
# build is missing. OUT is rewritten only when it changes.
#   cmake -DTEMPLATE=FILE -DOUT=FILE -P embed_page.cmake
set(content "")
if(EXISTS "${TEMPLATE}")
  file(READ "${TEMPLATE}" content)
endif()
# The template is ASCII without this delimiter (web/make_site.mjs sees to the first).
string(FIND "${content}" ")kvtpage\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} holds the delimiter of its literal")
endif()
set(source "// The template of the page that kvt page writes, from the web build (generated).
extern const char page_template[];
extern const unsigned long long page_template_size;
const char page_template[] = R\"kvtpage(${content})kvtpage\";
const unsigned long long page_template_size = sizeof(page_template) - 1;
")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUT}" "${source}")
endif()
