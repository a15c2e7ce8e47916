# Umbrella targets, so a build dir can build only what one label runs.
add_custom_target(unit_tests)
add_custom_target(fuzzers)

# add_unit_test(NAME SOURCES... LIBS ... [OWN_NETWORK]): a GoogleTest binary run by CTest with
# label "unit". OWN_NETWORK, for tests that open sockets: the binary runs in a network namespace
# of its own (tests/support/OwnNetwork.h) and also has the label "sockets".
function(add_unit_test name)
  cmake_parse_arguments(T "OWN_NETWORK" "" "SOURCES;LIBS" ${ARGN})
  suite_require_targets("unit test ${name}" ${T_LIBS})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(labels unit)
  if(T_OWN_NETWORK)
    target_link_libraries(${name} PRIVATE own_network)
    list(APPEND labels sockets)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(unit_tests ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 120)
endfunction()

# add_process_test(NAME SOURCES... LIBS ... [DEPENDS programs...]): a GoogleTest binary that runs
# the real programs as processes on loopback, in a network namespace of its own
# (tests/support/OwnNetwork.h), with the process-test fixture and the bus pieces
# (tests/support/ProcessFixture.h, bus_test_support). Label "process"; the binaries are found in
# ${CMAKE_BINARY_DIR}/bin, passed as SUITE_BIN_DIR.
function(add_process_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  suite_require_targets("process test ${name}" ${T_LIBS} ${T_DEPENDS})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} bus_test_support test_support own_network
                                        GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS process TIMEOUT 300
                       ENVIRONMENT "SUITE_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
