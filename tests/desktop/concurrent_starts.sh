#!/usr/bin/env bash
# Starts N virtual desktops at the same moment (default 20): every one must come up on a display
# of its own with its window manager, compositor and tray, and every one must stop cleanly,
# leaving no process and no folder behind.
#   concurrent_starts.sh [N]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
count=${1:-20}
work=$(mktemp -d /tmp/skydrift-concurrent.XXXXXX)
trap 'for e in "$work"/env.*; do [ -f "$e" ] && (. "$e"; "$here/scripts/desktop" stop "$SKYDRIFT_DESKTOP_DIR") || true; done; rm -rf "$work"' EXIT

for i in $(seq 1 "$count"); do
  "$here/scripts/desktop" start --env "$work/env.$i" >/dev/null 2>"$work/err.$i" &
  echo $! >"$work/pid.$i"
done
failed=0
for i in $(seq 1 "$count"); do
  if ! wait "$(cat "$work/pid.$i")"; then
    echo "desktop $i did not start: $(cat "$work/err.$i")"
    failed=1
  fi
done

displays=()
for i in $(seq 1 "$count"); do
  [ -f "$work/env.$i" ] || continue
  # shellcheck disable=SC1090
  (. "$work/env.$i"
   xdpyinfo >/dev/null 2>&1 || { echo "desktop $i: $DISPLAY does not answer"; exit 1; }
   "$here/scripts/x-ready" 5 selection:WM_S0 selection:_NET_WM_CM_S0 selection:_NET_SYSTEM_TRAY_S0 strut ||
     { echo "desktop $i: $DISPLAY is not whole"; exit 1; }) || failed=1
  displays+=("$(. "$work/env.$i"; echo "$DISPLAY")")
done
unique=$(printf '%s\n' "${displays[@]}" | sort -u | wc -l)
if [ "$unique" != "$count" ]; then
  echo "$unique distinct displays for $count desktops: ${displays[*]}"
  failed=1
fi

# Each process as "pid start-time", so that a pid reused by the busy machine is not taken for
# one of the desktop's.
processes=()
for i in $(seq 1 "$count"); do
  [ -f "$work/env.$i" ] || continue
  dir=$(. "$work/env.$i"; echo "$SKYDRIFT_DESKTOP_DIR")
  mapfile -t -O "${#processes[@]}" processes <"$dir/pids"
  "$here/scripts/desktop" stop "$dir" || { echo "desktop $i did not stop cleanly"; failed=1; }
  [ ! -e "$dir" ] || { echo "desktop $i left $dir"; failed=1; }
  rm -f "$work/env.$i"
done
for process in "${processes[@]}"; do
  read -r pid start <<<"$process"
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
  # shellcheck disable=SC2086
  set -- ${stat##*) }
  if [ "$1" != Z ] && [ "${20}" = "$start" ]; then
    echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null)) still runs"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "$count of $count desktops up, each on its own display, and stopped"
exit $failed
