# cmake -DGZIP=gzip -DIN=file -DOUT=file.gz -P gzip.cmake: IN compressed
# to OUT with gzip -9n (no name, no time: the same text, the same bytes).
# A failed run leaves no OUT behind for the next build to take as done.
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${GZIP} -9nc ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip of ${IN} failed: ${status}")
endif()
