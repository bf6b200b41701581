# Runs schedule-check and passes only on exit code 0 together with the line "ALL: OK".
# EMULATOR, when set, runs it (wine for the Windows build).
execute_process(COMMAND ${EMULATOR} ${CHECK} ${SPEED} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "schedule-check exited with ${rc}")
endif()
if(NOT out MATCHES "(^|\n)ALL: OK\n")
  message(FATAL_ERROR "schedule-check printed no \"ALL: OK\" line")
endif()
