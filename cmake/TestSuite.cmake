# The block every test suite's CMake file would otherwise repeat: the
# executable, what it links and starts, and its tests in CTest.
#
# tq735_add_suite(TARGET
#   [SOURCES file...]      the suite's own files
#   [CASES_FROM file...]   another suite's cases that this one runs too, as
#                          files under tests/ (e2e/commands_test.cpp); a
#                          suite compiles them itself and never links
#                          another suite's targets
#   [LINK target...]       the parts under test and the harness's libraries
#   [DEFINE definition...] compile definitions, e.g. the programs' paths
#   [DEPENDS target...]    programs the tests start, built before them
#   [INTERNALS folder...]  folders whose internal headers the suite tests
#                          (tq735_test_internals)
#   [OWN_MAIN]             the suite brings its own main(), and GoogleTest
#                          if it uses it; otherwise it gets gtest_main
#   [QT]                   a Qt suite: its tests found when they run, on the
#                          offscreen platform; its main comes
#                          from tq735_qt_test_main or its own
#   [PREFIX prefix]        the CTest names' prefix
#   [PROPERTIES prop value...] the discovered tests' properties
#   [DISCOVERY arg...]     further arguments of gtest_discover_tests
#   [SERIAL filter]        the tests that this filter matches run alone
#   [RUN name arg...]      one CTest `name` running the program with these
#                          arguments, in place of the discovered tests
#   [RUN_BY function]      the CTest is made by function(NAME COMMAND...);
#                          without RUN, it is named after the target
#   [NO_TEST]              the suite adds its tests itself
#   [MEMCHECK] [TSAN])     also run whole under a checker (tq735_checked_suite)
function(tq735_add_suite target)
  cmake_parse_arguments(PARSE_ARGV 1 suite "OWN_MAIN;QT;NO_TEST;MEMCHECK;TSAN" "PREFIX;SERIAL;RUN_BY"
                        "SOURCES;CASES_FROM;LINK;DEFINE;DEPENDS;INTERNALS;PROPERTIES;DISCOVERY;RUN")
  if(suite_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tq735_add_suite(${target}): unknown arguments ${suite_UNPARSED_ARGUMENTS}")
  endif()
  list(TRANSFORM suite_CASES_FROM PREPEND ${PROJECT_SOURCE_DIR}/tests/)
  add_executable(${target} ${suite_SOURCES} ${suite_CASES_FROM})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES TQ735_SUITE ${folder})
  if(NOT suite_OWN_MAIN AND NOT suite_QT)
    list(APPEND suite_LINK GTest::gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE ${suite_LINK})
  if(suite_DEFINE)
    target_compile_definitions(${target} PRIVATE ${suite_DEFINE})
  endif()
  if(suite_DEPENDS)
    add_dependencies(${target} ${suite_DEPENDS})
  endif()
  foreach(internals ${suite_INTERNALS})
    tq735_test_internals(${target} ${internals})
  endforeach()
  if(suite_QT)
    list(APPEND suite_DISCOVERY DISCOVERY_MODE PRE_TEST)
    list(APPEND suite_PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  if(suite_MEMCHECK)
    tq735_checked_suite(${target} MEMCHECK)
  endif()
  if(suite_TSAN)
    tq735_checked_suite(${target} TSAN)
  endif()

  if(suite_NO_TEST)
    return()
  endif()
  if(suite_RUN OR suite_RUN_BY)
    if(suite_RUN)
      list(POP_FRONT suite_RUN name)
    else()
      set(name ${target})
    endif()
    if(suite_RUN_BY)
      cmake_language(CALL ${suite_RUN_BY} ${name} ${target} ${suite_RUN})
    else()
      add_test(NAME ${name} COMMAND ${target} ${suite_RUN})
    endif()
    return()
  endif()
  set(discovery ${suite_DISCOVERY})
  if(suite_PREFIX)
    list(APPEND discovery TEST_PREFIX ${suite_PREFIX})
  endif()
  if(suite_SERIAL)
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "-${suite_SERIAL}"
                         PROPERTIES ${suite_PROPERTIES})
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "${suite_SERIAL}"
                         PROPERTIES ${suite_PROPERTIES} RUN_SERIAL TRUE)
  elseif(suite_PROPERTIES)
    gtest_discover_tests(${target} ${discovery} PROPERTIES ${suite_PROPERTIES})
  else()
    gtest_discover_tests(${target} ${discovery})
  endif()
endfunction()

# tq735_write_target_links(FILE): each target under tests/ and bench/, one a
# line as FOLDER<tab>TARGET<tab>LINKED;..., for the check that no suite
# links another suite's targets (tests/layout/check_suite_links.py).
function(tq735_write_target_links file)
  set(lines)
  get_property(folders DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  list(FILTER folders INCLUDE REGEX "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
  while(folders)
    list(POP_FRONT folders dir)
    get_property(added DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subdirs})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    foreach(target ${added})
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      set(all)
      foreach(link ${links} ${interface})
        if(link)
          list(APPEND all ${link})
        endif()
      endforeach()
      list(REMOVE_DUPLICATES all)
      list(JOIN all "," all)
      list(APPEND lines "${folder}\t${target}\t${all}")
    endforeach()
  endwhile()
  list(JOIN lines "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()
