# Read by ctest as it starts, for one test executable: a test per test suite of the executable,
# running that suite's tests in one process. The executable lists its suites; the list is kept
# until the executable is built again.
#   STATION_TEST_EXECUTABLE, STATION_TEST_LIST (the list's file), STATION_TEST_DIRECTORY (where
#   the tests run), STATION_TEST_LABEL
if(NOT EXISTS "${STATION_TEST_LIST}" OR "${STATION_TEST_EXECUTABLE}" IS_NEWER_THAN "${STATION_TEST_LIST}")
  execute_process(COMMAND "${STATION_TEST_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${STATION_TEST_DIRECTORY}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${STATION_TEST_EXECUTABLE} could not list its tests (${listed}):\n${listing}${errors}")
  endif()
  # A suite's line starts with its name and a dot; its tests' lines are indented.
  string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." suite_lines "${listing}")
  set(tests "")
  foreach(line IN LISTS suite_lines)
    string(STRIP "${line}" line)
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    # Only a hang comes near the time-out: a suite under the thread checker on a busy machine
    # takes minutes.
    string(APPEND tests
           "add_test([==[${suite}]==] [==[${STATION_TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${STATION_TEST_DIRECTORY}]==]"
           " TIMEOUT 900 LABELS ${STATION_TEST_LABEL})\n")
  endforeach()
  file(WRITE "${STATION_TEST_LIST}" "${tests}")
endif()
include("${STATION_TEST_LIST}")
