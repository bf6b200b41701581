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
# Rewrites `file` only when its content changes, so that nothing rebuilds for nothing.
function(write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
  else()
    set(old "")
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${file}" "${content}")
  endif()
endfunction()
write_if_changed("${OUTPUT}" "${content}")

# The same identity for a Windows version resource (RC_OUTPUT, given by the Windows build).
if(RC_OUTPUT)
  string(REPLACE "." "," numbers "${VERSION}")
  set(rc "// Generated at build time.\n#define SKYDRIFT_BUILD_IDENTITY \"${text}\"\n")
  string(APPEND rc "#define SKYDRIFT_VERSION_TEXT \"${VERSION}\"\n")
  string(APPEND rc "#define SKYDRIFT_VERSION_NUMBERS ${numbers},0\n")
  write_if_changed("${RC_OUTPUT}" "${rc}")
endif()
