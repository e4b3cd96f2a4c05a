# kvt_version_resource(TARGET DESCRIPTION): gives a Windows executable the
# program's icon and a version resource holding the project's version, its
# file name and DESCRIPTION (what the file's properties show). Call it once
# the target's OUTPUT_NAME is set.
function(kvt_version_resource target description)
  get_target_property(KVT_FILE_STEM ${target} OUTPUT_NAME)
  if(NOT KVT_FILE_STEM)
    set(KVT_FILE_STEM ${target})
  endif()
  set(KVT_FILE_NAME ${KVT_FILE_STEM}${CMAKE_EXECUTABLE_SUFFIX})
  set(KVT_FILE_DESCRIPTION "${description}")
  set(KVT_ICON_FILE ${PROJECT_SOURCE_DIR}/app/resources/veltro.ico)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/app/resources/version.rc.in ${rc} @ONLY)
  # An object library of this directory, so that the resource's dependency
  # on the icon holds wherever the target was made.
  add_library(${target}_version OBJECT ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${KVT_ICON_FILE})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_version>)
endfunction()
