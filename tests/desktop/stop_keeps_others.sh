#!/usr/bin/env bash
# Stopping a desktop never touches the display of another: a desktop whose display number was
# taken by a newer one after its own server ended stops without removing the newer one's
# socket, so clients that connect by its path still reach it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d /tmp/skydrift-stop-others.XXXXXX)
trap '[ -f "$work/env" ] && (. "$work/env"; "$here/scripts/desktop" stop "$SKYDRIFT_DESKTOP_DIR") || true; rm -rf "$work"' EXIT

"$here/scripts/desktop" start --no-tray --no-compositor --env "$work/env" >/dev/null
# shellcheck disable=SC1091
n=$(. "$work/env"; echo "${DISPLAY#:}")
[ -S "/tmp/.X11-unix/X${n}" ] || { echo "the running desktop has no /tmp/.X11-unix/X${n}"; exit 1; }

# A stopped desktop's folder as it was when its server had :n.
old=$work/old-desktop
mkdir "$old"
echo "$n" >"$old/display"
: >"$old/pids"
"$here/scripts/desktop" stop "$old"

[ -S "/tmp/.X11-unix/X${n}" ] ||
  { echo "stopping another desktop removed the socket of the running one on :$n"; exit 1; }
echo "the desktop on :$n kept its socket"
