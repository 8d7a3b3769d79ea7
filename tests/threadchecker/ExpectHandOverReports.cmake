# Runs the clock hand-over program (PROGRAM) in each of its modes under the thread checker: a
# hand-over ordered only by clock pauses is reported as a data race between its write and its
# read, on either clock; one ordered by the writer's end is not.
set(ENV{TSAN_OPTIONS} "halt_on_error=1:exitcode=66")
foreach(mode running stepped joined)
  execute_process(COMMAND ${PROGRAM} ${mode} RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE report)
  if(mode STREQUAL "joined")
    if(NOT code EQUAL 0 OR report MATCHES "ThreadSanitizer")
      message(FATAL_ERROR "a hand-over after the writer's end (exit ${code}) was reported:\n${report}")
    endif()
  elseif(NOT code EQUAL 66 OR NOT report MATCHES "ThreadSanitizer: data race"
         OR NOT report MATCHES "WriteHandOver" OR NOT report MATCHES "ReadHandOver")
    message(FATAL_ERROR "a hand-over ordered only by ${mode} clock pauses (exit ${code}) was not reported:\n${report}")
  endif()
endforeach()
