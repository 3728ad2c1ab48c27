# A library exports its public/ folder alone; its other headers are its
# own. A test suite that tests a folder's insides asks for them here, by
# the folder's name, so that no other target can reach them.

# tq735_internal_headers(FOLDER DIR...): the folders of FOLDER's own headers.
function(tq735_internal_headers folder)
  set_property(GLOBAL APPEND PROPERTY TQ735_INTERNALS_${folder} ${ARGN})
endfunction()

# tq735_test_internals(TARGET FOLDER): TARGET tests FOLDER's insides.
function(tq735_test_internals target folder)
  get_property(dirs GLOBAL PROPERTY TQ735_INTERNALS_${folder})
  if(NOT dirs)
    message(FATAL_ERROR "${folder} has no internal headers to test")
  endif()
  target_include_directories(${target} PRIVATE ${dirs})
endfunction()
