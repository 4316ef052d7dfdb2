# Makes an empty database file from the schema unless one is there already.
if(NOT EXISTS "${TARGET}")
  execute_process(COMMAND "${SQLITE3}" "${TARGET}" INPUT_FILE "${SCHEMA}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE "${TARGET}")
    message(FATAL_ERROR "could not make ${TARGET}")
  endif()
endif()
