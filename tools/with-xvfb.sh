#!/usr/bin/env bash
# Runs one command on a private Xvfb display and removes the display after: the Linux gui tests
# (CTest label gui) run through it. The screen is 1280x720 at 24 bits, or QV_XVFB_SCREEN (several
# geometries separated by spaces give as many X screens; QV_XVFB_ARGS adds server arguments).
# Exits with the command's status.
# Usage: tools/with-xvfb.sh command [arguments...]
set -uo pipefail
[[ $# -gt 0 ]] || { echo "usage: $0 command [arguments...]" >&2; exit 2; }
# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"
cleanup() {
  [[ -n "${qv_xvfb_pid:-}" ]] && kill "$qv_xvfb_pid" 2>/dev/null && wait "$qv_xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
qv_start_xvfb "${QV_XVFB_SCREEN:-1280x720x24}" || exit 1
# A private display has no accessibility bus: GTK's bridge to it would only try to connect, and
# keep what it allocated for the life of the process, which the sanitizer build reports as leaks.
NO_AT_BRIDGE=1 DISPLAY=$qv_xvfb_display "$@"
