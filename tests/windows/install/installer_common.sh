# What the installer's tests share (sourced): the installer built from the build folder, a fresh
# Wine prefix on a virtual desktop of its own (both gone at exit), the installed paths, and
# helpers for the registry, the tray and waits.
#   . installer_common.sh <build folder> <source folder>
build=$1
source_dir=$2
wine=${SKYDRIFT_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
resources="python3 $source_dir/tests/windows/install/pe_resources.py"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_eq() {  # what, expected, actual
  if [ "$2" = "$3" ]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi
}

# The installer, built from the build folder's skydrift.exe.
cmake --build "$build" --target skydrift_installer >"$build/installer-build.log" 2>&1 ||
  { cat "$build/installer-build.log"; echo "FAIL: the installer does not build"; exit 1; }
setup=$(ls "$build"/skydrift-*-setup.exe)
stage=$build/installer-stage
echo "installer: $setup, $(stat -c %s "$setup") bytes"
version=$(sed -n 's/^#define SKYDRIFT_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/skydrift/version_resource.h")
identity=$(sed -n 's/^#define SKYDRIFT_BUILD_IDENTITY "\(.*\)"$/\1/p' "$build/generated/skydrift/version_resource.h")

work=$(mktemp -d /tmp/skydrift-installer-test.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No desktop integration of the host (winemenubuilder would write the shortcut's .desktop file
# into the host's menus), no Mono/Gecko prompts, nor a browser of the host for a link.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d;winebrowser.exe=d'
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [ -f "$work/desktop.env" ] && (. "$work/desktop.env" && "$source_dir/scripts/desktop" stop "$SKYDRIFT_DESKTOP_DIR") || true
  rm -rf "$work"
}
trap cleanup EXIT

"$source_dir/scripts/desktop" start --env "$work/desktop.env" >/dev/null
# shellcheck disable=SC1091
. "$work/desktop.env"
"$wine" wineboot -i >/dev/null 2>&1

win() { "$wine" "$@" 2>/dev/null | tr -d '\r'; }
unix_path() { win winepath -u "$1"; }
# A registry value's data, empty when absent.
reg_value() {  # key, name
  { win reg query "$1" /v "$2" || true; } | awk -v name="$2" -F '    ' '$2 == name { print $4 }'
}
reg_key_exists() { "$wine" reg query "$1" >/dev/null 2>&1; }
tree() { (cd "$1" && find . -mindepth 1 -printf '%y %s %p\n' | sort -k3) 2>/dev/null || true; }
# The user's AppData as paths (the sizes of files change as programs run).
appdata_paths() { (cd "$users_unix" && find AppData -mindepth 1 | sort) || true; }

local_appdata=$(win cmd /c echo %LOCALAPPDATA%)
appdata=$(win cmd /c echo %APPDATA%)
instdir="$local_appdata\\Programs\\Skydrift"
instdir_unix=$(unix_path "$instdir")
shortcut_unix=$(unix_path "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Skydrift.lnk")
settings_unix=$(unix_path "$appdata\\com.brightmoor.skydrift\\settings.json")
users_unix=$(dirname "$(dirname "$(unix_path "$local_appdata")")")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Skydrift'
run_key='Software\Microsoft\Windows\CurrentVersion\Run'
approved_key='Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
# Wine's explorer.exe docks each notification icon as a window of class "explorer.exe" inside
# tint2's tray.
tray_icon() {
  local panel
  for panel in $(xdotool search --classname tint2 2>/dev/null); do
    xwininfo -tree -id "$panel" 2>/dev/null | grep -F '("explorer.exe" "explorer.exe")' | head -n 1
  done
}
wait_for() {  # what, seconds, command...
  local what=$1 limit=$2 deadline=$((SECONDS + $2))
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || { fail "$what: not within $limit s"; return 1; }
    sleep 0.1
  done
}
has_tray_icon() { [ -n "$(tray_icon)" ]; }
has_no_tray_icon() { [ -z "$(tray_icon)" ]; }
