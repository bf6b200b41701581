#!/usr/bin/env bash
# The Windows installer's pages under Wine, on a virtual desktop, with keys as a user presses
# them: in a fresh prefix (no WebView2 Runtime) the installer says that the Runtime is missing
# (a message box, answered No: nothing is opened), and its last page starts Skydrift, whose
# tray icon appears. Installed again with a Runtime registered for the user, it asks nothing.
#   installer_pages_test.sh <build folder> <source folder>
set -euo pipefail
# shellcheck source=installer_common.sh
. "$(dirname "${BASH_SOURCE[0]}")/installer_common.sh" "$@"

setup_windows() { xdotool search --onlyvisible --name '^Skydrift Setup' 2>/dev/null || true; }
windows_are() { [ "$(setup_windows | wc -l)" -eq "$1" ]; }
main_is_named() { [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "$1" ]; }
last_page_or_box() { main_is_named "Skydrift Setup: Completed" || windows_are 2; }
press() {  # window, key
  xdotool windowactivate --sync "$1" key "$2"
}

# One interactive install: Welcome, then I Agree; `notice` (yes or no) is whether the
# WebView2 notice is to come; Finish with "Start Skydrift" checked.
install_with_pages() {  # notice
  local code=0 setup_pid box
  "$wine" "$setup" >"$work/setup.log" 2>&1 &
  setup_pid=$!
  wait_for "the installer's window" 60 windows_are 1 || return 1
  main=$(setup_windows)
  press "$main" Return
  press "$main" Return
  if [ "$1" = yes ]; then
    wait_for "the WebView2 Runtime's notice" 60 windows_are 2 || return 1
    box=$(setup_windows | grep -vx "$main")
    echo "ok: the notice: $(xdotool getwindowname "$box") (a box over the installer)"
    press "$box" n
  fi
  wait_for "the last page" 60 last_page_or_box || return 1
  if ! windows_are 1; then
    fail "a box besides the installer's window: $(setup_windows | xargs -n1 xdotool getwindowname | xargs)"
    return 1
  fi
  [ "$1" = no ] && echo "ok: no notice before the last page"
  # A copy that ran before has quit by now, its icon with it.
  wait_for "no tray icon before Finish" 30 has_no_tray_icon || return 1
  press "$main" Return
  wait "$setup_pid" || code=$?
  check_eq "the installer's exit code" 0 "$code"
  wait_for "Skydrift started by the last page, with its tray icon" 60 has_tray_icon &&
    echo "ok: the last page started Skydrift: $(tray_icon | xargs)"
}

echo "--- a fresh prefix, no WebView2 Runtime"
install_with_pages yes || true
[ -f "$instdir_unix/skydrift.exe" ] && echo "ok: skydrift.exe installed" || fail "skydrift.exe is missing"

echo "--- a WebView2 Runtime registered for the user; Skydrift still running"
"$wine" reg add 'HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' \
  /v pv /d 131.0.2903.112 /f >/dev/null 2>&1
install_with_pages no || true

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
