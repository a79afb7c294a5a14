# Runs a libFuzzer program once on each kept input of its target:
#   cmake -DPROGRAM=<fuzz_name> -DINPUTS=<folders and files, '|'-separated> -P run_kept_inputs.cmake
# Given only files, libFuzzer runs each of them once, whole, and stops; a
# fault, a sanitizer report or a leak ends it with a non-zero status and a
# report naming the input it was running. Given no file at all it would
# start fuzzing, so an empty list passes without starting it.
if(NOT DEFINED PROGRAM OR PROGRAM STREQUAL "" OR NOT DEFINED INPUTS)
  message(FATAL_ERROR "usage: cmake -DPROGRAM=<program> -DINPUTS=<inputs> -P run_kept_inputs.cmake")
endif()
string(REPLACE "|" ";" places "${INPUTS}")
set(files "")
foreach(place ${places})
  if(IS_DIRECTORY "${place}")
    file(GLOB found LIST_DIRECTORIES false "${place}/*")
    list(APPEND files ${found})
  elseif(EXISTS "${place}")
    list(APPEND files "${place}")
  endif()
endforeach()
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
  message(STATUS "${PROGRAM}: no kept inputs")
  return()
endif()
execute_process(COMMAND "${PROGRAM}" ${files} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # The verdict leads the message: CMake wraps long messages at spaces, and a
  # long program path must not split the words a test looks for.
  message(FATAL_ERROR "Kept inputs failed (${status}) in ${PROGRAM}; the report above names the input")
endif()
message(STATUS "${PROGRAM}: ${count} kept inputs handled without fault")
