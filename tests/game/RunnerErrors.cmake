# Bad command lines and bad key scripts end the runner with exit code 2 and a message on stderr.
set(bad_script ${WORK}/bad.keys)
file(WRITE ${bad_script} "# fine\n3 down space\n4 sideways space\n")
set(bad_key ${WORK}/badkey.keys)
file(WRITE ${bad_key} "3 down escape\n")
set(short_line ${WORK}/short.keys)
file(WRITE ${short_line} "3 down\n")
set(too_long ${WORK}/long.keys)
string(REPEAT "#" 5000 long_comment)
file(WRITE ${too_long} "1 down space ${long_comment}\n")
set(fifo ${WORK}/fifo.keys)
file(REMOVE ${fifo})
execute_process(COMMAND mkfifo ${fifo} RESULT_VARIABLE fifo_result)
set(good ${WORK}/good.keys)
file(WRITE ${good} "1 down space # start\n1 up space\n")

set(cases
    "--frames|ten|-"
    "--frames|4294967296|-"
    "--frames"
    "--every|2|-"
    "--png|${WORK}/png|--every|0|-"
    "--bogus|-"
    "${good}|${good}"
    "${WORK}/no-such-script.keys"
    "--frames|5|${bad_script}"
    "--frames|5|${bad_key}"
    "--frames|5|${short_line}"
    "--frames|5|${too_long}"
    "--frames|5|${WORK}")
if(fifo_result EQUAL 0)
  list(APPEND cases "--frames|5|${fifo}")
endif()
foreach(c IN LISTS cases)
  string(REPLACE "|" " " shown "${c}")
  string(REPLACE "|" ";" args "${c}")
  # A runner that waits on a special file would hang: the timeout turns that into a failure.
  execute_process(COMMAND ${RUNNER} ${args} RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 20)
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

# A trace that cannot be written is a failure, not a short success.
if(EXISTS /dev/full)
  execute_process(COMMAND ${RUNNER} --frames 200 --trace ${good} RESULT_VARIABLE result OUTPUT_FILE /dev/full
                  ERROR_VARIABLE err)
  if(result EQUAL 0 OR err STREQUAL "")
    message(FATAL_ERROR "a trace into /dev/full: exit ${result}, stderr '${err}'; expected a failure with a message")
  endif()
  execute_process(COMMAND ${AUTOPLAY} --frames 200 RESULT_VARIABLE result OUTPUT_FILE /dev/full ERROR_VARIABLE err)
  if(result EQUAL 0 OR err STREQUAL "")
    message(FATAL_ERROR "autoplay into /dev/full: exit ${result}, stderr '${err}'; expected a failure with a message")
  endif()
endif()

# The autoplayer's numbers: out of range or malformed is exit code 2 before anything runs.
foreach(c "--frames|4294967296" "--frames|-1" "--frames|99999999999999999999" "--until-level|2147483648"
          "--frames|12x" "--frames|")
  string(REPLACE "|" " " shown "${c}")
  string(REPLACE "|" ";" args "${c}")
  execute_process(COMMAND ${AUTOPLAY} ${args} RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT result EQUAL 2 OR err STREQUAL "" OR NOT out STREQUAL "")
    message(FATAL_ERROR "autoplay '${shown}': exit ${result}, stdout '${out}'; expected 2, a message and no script")
  endif()
endforeach()
execute_process(COMMAND ${AUTOPLAY} --frames 4294967295 --until-level 1 RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out MATCHES "level 1 reached")
  message(FATAL_ERROR "autoplay at the largest frame count: exit ${result}, output '${out}'")
endif()

# A reader that goes away (a closed pipe) is a write failure: exit 1 and a message, not SIGPIPE.
foreach(tool "${RUNNER};--frames;100000;--trace;-" "${AUTOPLAY};--frames;400000")
  execute_process(COMMAND ${tool} COMMAND head -c 10 RESULTS_VARIABLE results ERROR_VARIABLE err OUTPUT_QUIET
                  TIMEOUT 60)
  list(GET results 0 result)
  if(NOT result EQUAL 1 OR NOT err MATCHES "Broken pipe")
    message(FATAL_ERROR "'${tool}' into a closed pipe: exit ${result}, stderr '${err}'; expected 1 and a message")
  endif()
endforeach()

# Numbers out of range say so; what is not a number says what is wanted.
foreach(c "--frames|4294967296|out of range" "--frames|12x|needs a whole number" "--every|0|from 1 to"
          "--png|${WORK}/png|--every|99999999999|out of range")
  string(REPLACE "|" ";" args "${c}")
  list(POP_BACK args expected)
  execute_process(COMMAND ${RUNNER} ${args} RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT err MATCHES "${expected}")
    message(FATAL_ERROR "'${c}': stderr '${err}' does not say '${expected}'")
  endif()
endforeach()

# Control characters in a script's key name or an option reach the terminal escaped.
string(ASCII 27 esc)
set(escaped ${WORK}/escape.keys)
file(WRITE ${escaped} "3 down sp${esc}[2Jce\n")
foreach(args "--frames;5;${escaped}" "--bo${esc}]0;gus")
  execute_process(COMMAND ${RUNNER} ${args} RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  if(err MATCHES "${esc}" OR NOT err MATCHES "\\\\x1B")
    message(FATAL_ERROR "'${args}': the escape reached stderr raw or not at all: '${err}'")
  endif()
endforeach()
