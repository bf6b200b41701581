#!/usr/bin/env bash
# A display number that arrives in two parts, the newline more than a read's second after the
# digits, is read whole: the desktop comes up on it and stops.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d /tmp/skydrift-split-number.XXXXXX)
trap '[ -f "$work/env" ] && (. "$work/env"; "$here/scripts/desktop" stop "$SKYDRIFT_DESKTOP_DIR") || true; rm -rf "$work"' EXIT

PATH="$here/tests/desktop/slow_xvfb:$PATH" SKYDRIFT_DESKTOP_TIMEOUT=30 \
  "$here/scripts/desktop" start --no-tray --no-compositor --env "$work/env" >/dev/null
# shellcheck disable=SC1091
(. "$work/env"; xdpyinfo >/dev/null) || { echo "the desktop does not answer"; exit 1; }
echo "the desktop came up on $(. "$work/env"; echo "$DISPLAY")"
