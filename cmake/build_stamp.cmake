# Writes the build identity header: "1.0.0 (git <hash>, built <yyyy-mm-dd hh:mm> UTC)".
# Runs at every build so the stamp follows the checked-out commit.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
  OUTPUT_VARIABLE hash
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR hash STREQUAL "")
  set(hash "unknown")
endif()
string(TIMESTAMP minute "%Y-%m-%d %H:%M" UTC)
set(text "${VERSION} (git ${hash}, built ${minute} UTC)")
set(content "// Generated at build time.\n#pragma once\nnamespace skydrift {\ninline constexpr const char* kBuildIdentity = \"${text}\";\n}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
