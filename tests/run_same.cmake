# Runs two commands (FIRST and SECOND, lists) with a closed standard input and
# fails unless they write the same standard output with the same exit status.
foreach(which FIRST SECOND)
  execute_process(COMMAND sh -c "exec \"$@\" <&-" sh ${${which}}
    OUTPUT_VARIABLE out_${which} RESULT_VARIABLE rc_${which})
endforeach()
if(NOT "${rc_FIRST}" STREQUAL "${rc_SECOND}")
  message(FATAL_ERROR "exit status ${rc_FIRST} against ${rc_SECOND}")
endif()
if(NOT "${out_FIRST}" STREQUAL "${out_SECOND}")
  message(FATAL_ERROR "the two outputs differ:\n${out_FIRST}\n----\n${out_SECOND}")
endif()
