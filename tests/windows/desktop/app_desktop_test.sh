#!/usr/bin/env bash
# skydrift.exe end to end under Wine on a virtual desktop of its own, in a fresh prefix:
#  1. skydrift.exe starts; its icon appears in tint2's tray (Wine embeds it through XEmbed);
#     a right click opens its menu; Quit ends it with 0; it wrote its settings and Run value.
#  2. The harness (the same app writing its log to stdout) starts; Play now from the menu
#     writes its line (the web window fails without WebView2); a second skydrift.exe ends with
#     0, the first logs the hand-over, one copy stays; Quit ends it with 0.
#   app_desktop_test.sh <skydrift.exe> <harness.exe> <window_at.exe> <tray_click.exe>
set -euo pipefail
app=$1
harness=$2
window_at=$3
tray_click=$4
source_dir=${SKYDRIFT_SOURCE_DIR:?}
wine=${SKYDRIFT_WINE:-/usr/lib/wine/wine64}
wineserver=${SKYDRIFT_WINESERVER:-/usr/lib/wine/wineserver}

work=$(mktemp -d /tmp/skydrift-windows-e2e.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
desktop_env=$work/desktop.env
cleanup() {
  local status=$?
  "$wineserver" -k 2>/dev/null || true
  [ -f "$desktop_env" ] && "$source_dir/scripts/desktop" stop "$SKYDRIFT_DESKTOP_DIR" || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

step() { echo "== $*"; }
fail() {
  echo "FAIL: $*" >&2
  local out
  for out in "$work"/*.out; do
    [ -s "$out" ] && { echo "-- $(basename "$out"):"; tail -n 20 "$out"; } >&2
  done
  # What the desktop looked like: tint2's tray and the programs' windows, and the pointer.
  [ -z "${DISPLAY:-}" ] || {
    xwininfo -root -tree 2>/dev/null | grep -E 'tint2|explorer|\.exe' >&2 || true
    xdotool getmouselocation >&2 || true
  }
  exit 1
}

# Waits up to $1 seconds for the command to succeed, asking every 0.1 s.
until_true() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

"$source_dir/scripts/desktop" start --size 1280x720 --env "$desktop_env" >/dev/null
source "$desktop_env"

step "a fresh prefix"
# Every Wine program's output goes to a file or /dev/null: Wine's services, started with the
# first, hold it open for as long as they live.
"$wine" wineboot -i </dev/null >/dev/null 2>&1

# The desktop's window tree, read whole (a reader that stops early would make it fail).
windows() { xwininfo -root -tree 2>/dev/null || true; }

# The tray icon: the window Wine's explorer embeds into tint2's tray (class explorer.exe).
icon_centre() {
  local line x y w h
  line=$(windows | awk '/"tint2"/ { inside = 1 } inside && /"explorer.exe"/ && !found { print; found = 1 }')
  [ -n "$line" ] || return 1
  read -r w h x y < <(echo "$line" | sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/')
  echo "$((x + w / 2)) $((y + h / 2))"
}
# The popup menu of an app: its one window of that program taller than 20 px.
menu_geometry() {  # program name
  windows | grep -F "(\"$1\" " |
    sed -nE 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/p' |
    awk '$2 > 20 && !found { print; found = 1 }'
}
have_icon() { icon_centre >/dev/null; }
# A window is ready for a click at (x, y) once Wine's own window tree routes that point to it:
# Wine takes a new window's place a moment apart from X showing it, and a click that Wine routes
# elsewhere reaches nothing of the test's.
wine_window_at() {  # x, y, "<class> <program>" Wine must name there
  "$wine" "$window_at" "$1" "$2" </dev/null >"$work/window-at.txt" 2>&1 &&
    grep -qx "$3" <(tr -d '\r' <"$work/window-at.txt")
}
# The icon is in the tray once X shows its window mapped inside tint2's.
icon_docked() {
  local id
  id=$(windows | awk '/"tint2"/ { inside = 1 } inside && /"explorer.exe"/ { print $1; exit }')
  [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}
have_menu() { [ -n "$(menu_geometry "$1")" ]; }
no_menu() { [ -z "$(menu_geometry "$1")" ]; }

# Right-clicks the icon and picks the item: "first" (Play now) or "last" (Quit).
pick() {  # program, item
  local w h mx my
  until_true 30 icon_docked || fail "the icon of $1 is not shown in tint2's tray"
  # The click as the messages of Wine's icon window: a real click at the docked icon is routed
  # by Wine's idea of its place, which under load can stay the one before the docking.
  "$wine" "$tray_click" </dev/null >"$work/tray-click.txt" 2>&1 ||
    fail "no right click on the icon: $(tr -d '\r' <"$work/tray-click.txt")"
  until_true 10 have_menu "$1" || fail "no menu of $1 after a right click on the icon"
  read -r w h mx my < <(menu_geometry "$1")
  echo "menu of $1: ${w}x${h} at ($mx, $my)"
  local ix=$((mx + w / 2)) iy=$((my + 10))
  [ "$2" = first ] || iy=$((my + h - 10))
  until_true 30 wine_window_at "$ix" "$iy" "#32768 $1" ||
    fail "the menu of $1 is not ready for a click: $(cat "$work/window-at.txt" 2>/dev/null)"
  xdotool mousemove "$ix" "$iy" click 1
  until_true 10 no_menu "$1" || fail "the menu of $1 stayed open"
}

wait_exit() {  # pid, seconds: the exit code, or fails
  local end=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || fail "pid $1 did not end within $2 s"
    sleep 0.1
  done
  wait "$1"
}

step "1. skydrift.exe in the fresh prefix"
"$wine" "$app" </dev/null >"$work/app.out" 2>&1 &
app_pid=$!
until_true 60 have_icon || fail "no tray icon of skydrift.exe in tint2's tray"
pick skydrift.exe last
set +e
wait_exit $app_pid 30
code=$?
set -e
echo "skydrift.exe after Quit: exit code $code"
[ "$code" = 0 ] || fail "skydrift.exe ended with $code after Quit"
settings=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/com.brightmoor.skydrift/settings.json)
grep -q '"LoginItemSetOnFirstLaunch": true' "$settings" || fail "no settings written: $settings"
echo "settings: $settings"
"$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v Skydrift \
  </dev/null >"$work/run-value.txt" 2>&1 || true
grep -q 'skydrift.exe" --autostart' "$work/run-value.txt" ||
  { cat "$work/run-value.txt"; fail "no Run value with --autostart under HKEY_LOCAL_MACHINE"; }
echo "Run value: $(grep -a Skydrift "$work/run-value.txt" | tr -d '\r')"
no_icon() { ! have_icon; }
until_true 10 no_icon ||
  fail "the icon stayed in the tray after Quit"

step "2. the harness: Play now, a second copy, Quit"
"$wine" "$harness" </dev/null >"$work/harness.out" 2>&1 &
harness_pid=$!
until_true 60 have_icon || fail "no tray icon of the harness"
until_true 30 grep -q '^.* tray icon: ' "$work/harness.out" || fail "no tray icon line"
pick "$(basename "$harness")" first
until_true 30 grep -q ' Play now (tray menu)$' "$work/harness.out" ||
  { cat "$work/harness.out"; fail "Play now wrote no line"; }
echo "Play now: $(grep ' Play now (tray menu)$' "$work/harness.out")"
# The show's window (like the first run's panel before it) fails: WebView2 cannot run here.
grep -q 'WebView2' "$work/harness.out" || { cat "$work/harness.out"; fail "no web window line"; }
echo "web window: $(grep 'WebView2' "$work/harness.out" | head -n 1)"
if [ "${SKYDRIFT_WEBVIEW2:-0}" = 1 ]; then
  # Built with WebView2: the loader beside the app loads, the environment cannot be made, and
  # the app log says so in one line with the loader's HRESULT text.
  lines=$(grep -c ' WebView2: CreateCoreWebView2EnvironmentWithOptions: ' "$work/harness.out" || true)
  [ "$lines" = 1 ] || { cat "$work/harness.out"; fail "$lines missing-runtime lines, not one"; }
fi
kill -0 $harness_pid || fail "the app ended after Play now"

# The hand-over opens the panel in the running copy: no panel was asked for before it.
grep -q ' panel: ' "$work/harness.out" && fail "a panel line before the second copy"
set +e
"$wine" "$app" --autostart </dev/null >"$work/second.out" 2>&1
code=$?
set -e
echo "second skydrift.exe: exit code $code"
[ "$code" = 0 ] || fail "the second copy ended with $code"
until_true 30 grep -q ' panel: ' "$work/harness.out" ||
  { cat "$work/harness.out"; fail "the running copy logged no hand-over"; }
echo "hand-over: $(grep ' panel: ' "$work/harness.out" | head -n 1)"
grep -q 'second launch: ' "$work/harness.out" && fail "a hand-over was dropped"
copies=$(windows | grep -c '"com.brightmoor.skydrift-siw"' || true)
[ "$copies" = 1 ] || fail "$copies instance windows, not one"
kill -0 $harness_pid || fail "the running copy is gone"

pick "$(basename "$harness")" last
set +e
wait_exit $harness_pid 30
code=$?
set -e
echo "harness after Quit: exit code $code"
[ "$code" = 0 ] || fail "the harness ended with $code after Quit"
echo "PASS"
