# suite_add_program(NAME <program> CORE <library> SOURCES <files...> LIBS <targets...>
#                   [MAIN <file>])
#
# The one way a program joins the build. Everything but main goes into the static library
# CORE (include folder: the program's folder), which the unit tests, fuzz targets and
# benchmarks link; the program itself is MAIN (default main.cpp) linked against CORE. Every
# name in LIBS must already be a target: a missing one stops the configure step.
function(suite_add_program)
  cmake_parse_arguments(P "" "NAME;CORE;MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT P_NAME OR NOT P_CORE OR NOT P_SOURCES)
    message(FATAL_ERROR "suite_add_program needs NAME, CORE and SOURCES")
  endif()
  suite_require_targets("program ${P_NAME}" ${P_LIBS})
  if(NOT P_MAIN)
    set(P_MAIN main.cpp)
  endif()
  add_library(${P_CORE} STATIC ${P_SOURCES})
  target_include_directories(${P_CORE} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${P_CORE} PUBLIC ${P_LIBS})
  add_executable(${P_NAME} ${P_MAIN})
  target_link_libraries(${P_NAME} PRIVATE ${P_CORE})
endfunction()

# suite_require_targets(<what> <names...>): a configure error naming <what> for every name that
# is not a target.
function(suite_require_targets what)
  foreach(name ${ARGN})
    if(NOT TARGET ${name})
      message(FATAL_ERROR "${what} needs target '${name}', which does not exist "
                          "(is its folder added before this one?)")
    endif()
  endforeach()
endfunction()

# suite_check_mission_runs(<mission file> <programs...>): a configure error unless the mission's
# Run lines start exactly these programs (in any order). The programs must also be targets.
function(suite_check_mission_runs mission)
  suite_require_targets("mission ${mission}" ${ARGN})
  file(STRINGS ${mission} run_lines REGEX "^[ \t]*Run[ \t]*=")
  set(started "")
  foreach(line IN LISTS run_lines)
    string(REGEX REPLACE "^[ \t]*Run[ \t]*=[ \t]*([^ \t@]+).*$" "\\1" program "${line}")
    list(APPEND started ${program})
  endforeach()
  set(expected ${ARGN})
  list(SORT started)
  list(SORT expected)
  if(NOT started STREQUAL expected)
    message(FATAL_ERROR "${mission} runs '${started}' but the build's bench list is "
                        "'${expected}': name a bench program in both")
  endif()
endfunction()
