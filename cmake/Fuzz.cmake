# add_fuzz_target(NAME SOURCES... LIBS ...): a libFuzzer-style target (LLVMFuzzerTestOneInput).
# With USE_LIBFUZZER (clang) it links libFuzzer and CTest runs it for FUZZ_SECONDS; otherwise it
# links a small driver that replays deterministic pseudo-random inputs, so every build exercises
# the parser. Label "fuzz".
set(FUZZ_SECONDS 15 CACHE STRING "Seconds each libFuzzer target runs under CTest")
set(FUZZ_DRIVER_RUNS 20000 CACHE STRING "Inputs the plain fuzz driver replays")

function(add_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  suite_require_targets("fuzz target ${name}" ${F_LIBS})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(fuzzers ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(USE_LIBFUZZER)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${FUZZ_SECONDS} -rss_limit_mb=2048
                                  -timeout=10)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/FuzzReplayDriver.cpp)
    add_test(NAME ${name} COMMAND ${name} ${FUZZ_DRIVER_RUNS})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
