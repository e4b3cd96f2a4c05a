# kvt_layer(TARGET FOLDER): makes TARGET the library of the layer in FOLDER.
# Its headers are included as "FOLDER/name.h" by TARGET and by the targets
# that link it, and by no other. The project's root is on no include path:
# each layer's folder is reached through an include directory of its own in
# the build tree, holding only a link to that folder, so that code which
# includes a layer it does not link fails to build.
function(kvt_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
