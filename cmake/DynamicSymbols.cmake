# The reading of an ELF library's dynamic symbol table, for the checks that
# run as cmake -P scripts with NM set (and OBJDUMP for its dynamic section).

# tq735_dynamic_symbols(LIBRARY WHICH PATTERN OUT): the names, without their
# version, of LIBRARY's dynamic symbols that WHICH (--defined-only,
# --undefined-only) selects and that match PATTERN, sorted, each once.
function(tq735_dynamic_symbols library which pattern out)
  execute_process(COMMAND ${NM} -D ${which} --format=posix ${library}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${listing}")
  list(TRANSFORM names STRIP)
  list(TRANSFORM names REPLACE "@.*" "")
  list(FILTER names INCLUDE REGEX "${pattern}")
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# tq735_dynamic_section(LIBRARY OUT): the dynamic section as objdump -p
# gives it (NEEDED, SONAME ... each on a line of its own).
function(tq735_dynamic_section library out)
  execute_process(COMMAND ${OBJDUMP} -p ${library} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${library}")
  endif()
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

# tq735_expect_same_names(WHAT ACTUAL EXPECTED): fails, with both lists,
# unless the two sorted lists are the same.
function(tq735_expect_same_names what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}: ${actual}\nexpected: ${expected}")
  endif()
endfunction()
