# Runs CMD (a list) with the given standard input (STDIN file, a closed
# descriptor with CLOSED_STDIN, /dev/null otherwise), then compares its whole
# standard output with EXPECTED and its exit status with STATUS.
if(CLOSED_STDIN)
  execute_process(COMMAND sh -c "exec \"$@\" <&-" sh ${CMD}
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
else()
  if(NOT STDIN)
    set(STDIN /dev/null)
  endif()
  execute_process(COMMAND ${CMD} INPUT_FILE ${STDIN}
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
endif()
file(WRITE ${ACTUAL} "${out}")
file(READ ${EXPECTED} expected)
set(failed "")
if(NOT "${rc}" STREQUAL "${STATUS}")
  string(APPEND failed "exit status ${rc}, expected ${STATUS}\n")
endif()
if(NOT "${out}" STREQUAL "${expected}")
  execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL} OUTPUT_VARIABLE d)
  string(APPEND failed "output differs from ${EXPECTED}:\n${d}")
endif()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
