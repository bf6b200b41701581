#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix on a virtual desktop: built, installed
# with /S (files, Start menu shortcut, uninstall entry, icon and version of both programs), the
# installed skydrift.exe starts and its tray icon is embedded in the panel's tray; a second
# install while it runs asks it to quit first; the uninstaller's /S, while it runs, asks it to
# quit and leaves nothing of the install (nor the login item), and settings.json stays.
#   installer_test.sh <build folder> <source folder>
set -euo pipefail
# shellcheck source=installer_common.sh
. "$(dirname "${BASH_SOURCE[0]}")/installer_common.sh" "$@"

# As on Windows, the approval keys exist, so that the app's login item writes its entry.
for root in HKCU HKLM; do "$wine" reg add "$root\\$approved_key" /f >/dev/null 2>&1; done
appdata_paths >"$work/appdata-fresh"

# 2. The silent install.
rc=0
"$wine" "$setup" /S || rc=$?
check_eq "the installer's exit code" 0 "$rc"
echo "--- installed tree ($instdir)"
tree "$instdir_unix"
expected="license.txt release-notes.txt skydrift.exe uninstall.exe"
[ -f "$stage/WebView2Loader.dll" ] && expected="WebView2Loader.dll $expected"
check_eq "the installed files" "$(echo "$expected" | tr ' ' '\n' | sort | xargs)" \
  "$(ls "$instdir_unix" 2>/dev/null | sort | xargs)"
cmp -s "$stage/skydrift.exe" "$instdir_unix/skydrift.exe" && echo "ok: skydrift.exe as built" ||
  fail "skydrift.exe differs from the staged one"
if [ -f "$stage/WebView2Loader.dll" ]; then
  cmp -s "$stage/WebView2Loader.dll" "$instdir_unix/WebView2Loader.dll" &&
    echo "ok: WebView2Loader.dll as built" || fail "WebView2Loader.dll differs"
fi
cmp -s "$source_dir/data/copyright" "$instdir_unix/license.txt" && echo "ok: the licence" ||
  fail "license.txt is not data/copyright"
cmp -s "$source_dir/data/changelog" "$instdir_unix/release-notes.txt" && echo "ok: the release notes" ||
  fail "release-notes.txt is not data/changelog"
if [ -f "$shortcut_unix" ] && strings -e l "$shortcut_unix" | grep -qiF 'Programs\Skydrift\skydrift.exe'; then
  echo "ok: the Start menu shortcut to skydrift.exe"
else
  fail "no Start menu shortcut Skydrift.lnk to skydrift.exe ($shortcut_unix)"
fi

echo "--- uninstall entry"
win reg query "$uninstall_key"
check_eq DisplayName Skydrift "$(reg_value "$uninstall_key" DisplayName)"
check_eq DisplayVersion "$version" "$(reg_value "$uninstall_key" DisplayVersion)"
check_eq Publisher "Brightmoor Studio" "$(reg_value "$uninstall_key" Publisher)"
check_eq DisplayIcon "$instdir\\skydrift.exe,0" "$(reg_value "$uninstall_key" DisplayIcon)"
check_eq UninstallString "\"$instdir\\uninstall.exe\"" "$(reg_value "$uninstall_key" UninstallString)"
check_eq QuietUninstallString "\"$instdir\\uninstall.exe\" /S" \
  "$(reg_value "$uninstall_key" QuietUninstallString)"
kib=$(find "$instdir_unix" -type f -printf "%s\n" | awk "{ s += \$1 } END { print int(s / 1024) }")
check_eq "EstimatedSize (KiB of the installed files)" "$(printf '0x%x' "$kib")" \
  "$(reg_value "$uninstall_key" EstimatedSize)"

# The app icon and the version information of the installer and the uninstaller.
ico=$($resources --ico "$build/windows_resources/skydrift.ico" | python3 -c 'import json,sys; print(json.load(sys.stdin)["icons"])')
for program in "$setup" "$instdir_unix/uninstall.exe"; do
  facts=$($resources "$program")
  field() { python3 -c "import json,sys; d=json.loads(sys.argv[1]); print($2)" "$facts"; }
  name=$(basename "$program")
  check_eq "$name: the app icon's images" "$ico" "$(field "" 'd["icons"]')"
  check_eq "$name: fixed product version" "$version.0" "$(field "" 'd["product_version"]')"
  check_eq "$name: ProductName" Skydrift "$(field "" 'd["strings"].get("ProductName")')"
  check_eq "$name: ProductVersion" "$version" "$(field "" 'd["strings"].get("ProductVersion")')"
  check_eq "$name: FileVersion" "$identity" "$(field "" 'd["strings"].get("FileVersion")')"
  check_eq "$name: CompanyName" "Brightmoor Studio" "$(field "" 'd["strings"].get("CompanyName")')"
done

# 3. The installed program starts and its icon is embedded in the panel's tray.
has_login_item() { [ -n "$(reg_value "HKLM\\$run_key" Skydrift)$(reg_value "HKCU\\$run_key" Skydrift)" ]; }
start_app() {
  "$wine" "$instdir\\skydrift.exe" >"$work/app.log" 2>&1 &
  app=$!
  wait_for "the tray icon" 60 has_tray_icon && echo "ok: the tray icon: $(tray_icon | xargs)"
}
# Waits for the app's process to end (whoever asked it to quit) and checks its exit code.
app_ended() {  # what
  local code=0
  wait "$app" || code=$?
  check_eq "$1: Skydrift's exit code" 0 "$code"
}

start_app
wait_for "the login item" 30 has_login_item && echo "ok: the app wrote its login item"
wait_for "settings.json" 30 test -f "$settings_unix" && echo "ok: the app wrote settings.json"

# 4. Installing again while it runs: the installer asks it to quit, waits, and replaces it.
rc=0
"$wine" "$setup" /S || rc=$?
check_eq "the second install's exit code" 0 "$rc"
app_ended "after the second install"
wait_for "the tray icon's removal" 30 has_no_tray_icon && echo "ok: the tray icon left with the app"
[ -f "$instdir_unix/skydrift.exe" ] && echo "ok: skydrift.exe installed again" ||
  fail "skydrift.exe is missing after the second install"
start_app

echo "--- AppData with Skydrift installed and running, against the fresh prefix's"
{ appdata_paths | diff "$work/appdata-fresh" - || true; } | sed -n 's/^> /+ /p; s/^< /- /p'

echo "--- login item"
for root in HKCU HKLM; do
  for key in "$run_key" "$approved_key"; do
    echo "$root\\$key: Skydrift = [$(reg_value "$root\\$key" Skydrift)]"
  done
done

# 5. The silent uninstall while the app runs. The uninstaller runs from a copy in the temp
# folder and its first process ends at once: the prefix's server ends after the last one.
rc=0
"$wine" "$instdir_unix/uninstall.exe" /S || rc=$?
check_eq "the uninstaller's exit code" 0 "$rc"
if ! timeout 60 "$wineserver" -w; then
  fail "the prefix's programs did not end within 60s (Skydrift still running?)"
  "$wineserver" -k || true
fi
app_ended "after the uninstall"
echo "--- AppData after the uninstall against the fresh prefix's (+ added, - removed)"
appdata_paths >"$work/appdata-uninstalled"
{ diff "$work/appdata-fresh" "$work/appdata-uninstalled" || true; } | sed -n 's/^> /+ /p; s/^< /- /p'
# What may stay: the app's own data folder (settings.json with it), and the per-user programs
# folder, a folder of Windows' own that the installer made.
left=$(comm -13 "$work/appdata-fresh" "$work/appdata-uninstalled" |
  grep -v -e '^AppData/Roaming/com\.brightmoor\.skydrift\(/\|$\)' \
          -e '^AppData/Local/com\.brightmoor\.skydrift\(/\|$\)' -e '^AppData/Local/Programs$' || true)
[ -z "$left" ] && echo "ok: nothing else of the install is left in AppData" ||
  fail "left in AppData: $(echo "$left" | xargs)"

[ -e "$instdir_unix" ] && fail "the install folder stays: $(ls "$instdir_unix" | xargs)" ||
  echo "ok: the install folder is gone"
[ -e "$shortcut_unix" ] && fail "the Start menu shortcut stays" || echo "ok: the shortcut is gone"
reg_key_exists "$uninstall_key" && fail "the uninstall entry stays" || echo "ok: the uninstall entry is gone"
for root in HKCU HKLM; do
  for key in "$run_key" "$approved_key"; do
    value=$(reg_value "$root\\$key" Skydrift)
    [ -n "$value" ] && fail "$root\\$key\\Skydrift stays: $value" || echo "ok: no $root\\$key\\Skydrift"
  done
done
if python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$settings_unix" 2>/dev/null; then
  echo "ok: settings.json stays"
else
  fail "settings.json did not stay ($settings_unix)"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
