# The installer's files: skydrift.exe without its symbols, and WebView2Loader.dll from beside
# it when the build put one there. A stale DLL of an earlier stage goes.
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
execute_process(COMMAND "${STRIP}" -o "${STAGE}/skydrift.exe" "${EXE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "strip ${EXE}: ${rc}")
endif()
get_filename_component(dir "${EXE}" DIRECTORY)
if(EXISTS "${dir}/WebView2Loader.dll")
  file(COPY "${dir}/WebView2Loader.dll" DESTINATION "${STAGE}")
endif()
