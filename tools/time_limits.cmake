# Every test of a build has a time limit of its own (ctest's TIMEOUT), so
# that a test that hangs fails with its name instead of stalling the run.
#   cmake -DBUILD=build-test -P tools/time_limits.cmake
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD} --show-only=json-v1
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD}")
endif()
string(JSON tests GET "${listing}" tests)
string(JSON count LENGTH "${tests}")
set(unlimited "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON test GET "${tests}" ${i})
    string(JSON name GET "${test}" name)
    string(JSON properties ERROR_VARIABLE none GET "${test}" properties)
    # The JSON text of the properties names TIMEOUT only where one is set.
    if(NOT properties MATCHES "\"name\" *: *\"TIMEOUT\"")
      list(APPEND unlimited "${name}")
    endif()
  endforeach()
endif()
list(LENGTH unlimited missing)
if(missing GREATER 0)
  list(JOIN unlimited "\n  " names)
  message(FATAL_ERROR "${missing} of ${count} tests have no time limit (TIMEOUT):\n  ${names}")
endif()
