# Runs chmcmd on PROJECT_FILE, writing OUTPUT. chmcmd exits 0 even when the
# project is missing or a page links to a file that is not there, so its
# output and the result file are checked here instead.
if(NOT CHMCMD)
  message(FATAL_ERROR "chmcmd not found: install the Debian package fp-utils (scripts/setup does)")
endif()
get_filename_component(out_dir ${OUTPUT} DIRECTORY)
file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${CHMCMD} ${PROJECT_FILE}
  WORKING_DIRECTORY ${out_dir}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
string(REGEX MATCHALL "[^\n]*(Warning|Error|rror:|xception)[^\n]*" problems "${log}")
if(NOT result EQUAL 0 OR problems OR NOT EXISTS ${OUTPUT})
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "chmcmd failed on ${PROJECT_FILE} (exit ${result}):\n${log}")
endif()
