# Bad command lines and bad key scripts end the runner with exit code 2 and a message on stderr.
set(bad_script ${WORK}/bad.keys)
file(WRITE ${bad_script} "# fine\n3 down space\n4 sideways space\n")
set(bad_key ${WORK}/badkey.keys)
file(WRITE ${bad_key} "3 down escape\n")
set(short_line ${WORK}/short.keys)
file(WRITE ${short_line} "3 down\n")
set(good ${WORK}/good.keys)
file(WRITE ${good} "1 down space # start\n1 up space\n")

set(cases
    "--frames|ten|-"
    "--frames"
    "--every|2|-"
    "--png|${WORK}/png|--every|0|-"
    "--bogus|-"
    "${good}|${good}"
    "${WORK}/no-such-script.keys"
    "--frames|5|${bad_script}"
    "--frames|5|${bad_key}"
    "--frames|5|${short_line}")
foreach(c IN LISTS cases)
  string(REPLACE "|" " " shown "${c}")
  string(REPLACE "|" ";" args "${c}")
  execute_process(COMMAND ${RUNNER} ${args} RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT result EQUAL 2)
    message(FATAL_ERROR "'${shown}': exit ${result}, expected 2")
  endif()
  if(err STREQUAL "")
    message(FATAL_ERROR "'${shown}': no message on stderr")
  endif()
endforeach()

execute_process(COMMAND ${RUNNER} --frames 5 ${good} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a good script failed with ${result}")
endif()
