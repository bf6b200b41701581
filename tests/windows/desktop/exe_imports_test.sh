#!/usr/bin/env bash
# Fails when the executable imports a DLL of the toolchain rather than of the system.
#   exe_imports_test.sh <objdump> <program.exe>
set -euo pipefail
imports=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no imports read from $2"; exit 1; }
echo "$2 imports:" $imports
if echo "$imports" | grep -iE '^(libstdc\+\+|libgcc|libwinpthread|libssp|libgomp)'; then
  echo "FAIL: a toolchain DLL is imported"
  exit 1
fi
