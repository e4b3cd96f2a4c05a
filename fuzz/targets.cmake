# The fuzz targets: kvt_fuzz(NAME LIBS...) for fuzz/NAME.cpp, whose seeds and
# regression inputs live in fuzz/corpus/NAME/. Read by fuzz/CMakeLists.txt
# (libFuzzer executables) and by tests/fuzz_corpus (the corpus replay).
kvt_fuzz(apply engine)
kvt_fuzz(split foundation)
kvt_fuzz(replace_quoted foundation)
kvt_fuzz(info engine)
kvt_fuzz(evaluate foundation)
kvt_fuzz(matches foundation)
kvt_fuzz(find_quoted foundation)
kvt_fuzz(real foundation)
# The toolkit's filter translation is portable; natively it is built alone.
if(NOT TARGET filter_translation)
  add_library(filter_translation STATIC ${PROJECT_SOURCE_DIR}/toolkit/filter.cpp)
  target_link_libraries(filter_translation PUBLIC foundation)
  kvt_layer(filter_translation toolkit)
endif()
kvt_fuzz(filter filter_translation foundation)
kvt_fuzz(create engine)
kvt_fuzz(stream_apply engine)
kvt_fuzz(patch_set engine)
