#!/usr/bin/env bash
# End to end for the Windows build on a 16-bit display: a private Xvfb at depth 16 and a
# temporary Wine prefix; the saver in graphic mode 1 must fall to GDI (DirectDraw is used at 24
# and 32 bits only), still show the sprites, and store nothing ("GraphicMode" stays 1).
# Usage: wine16_e2e.sh PROGRAM.scr
set -uo pipefail
program=${1:?the program}
here=$(cd "$(dirname "$0")" && pwd)
wine=${QV_WINE:-/usr/lib/wine/wine64}
dir=$(mktemp -d -t qvwine16.XXXXXX)
cleanup() {
  WINEPREFIX="$dir/prefix" /usr/lib/wine/wineserver -k 2>/dev/null
  [[ -n "${qv_xvfb_pid:-}" ]] && kill "$qv_xvfb_pid" 2>/dev/null && wait "$qv_xvfb_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# shellcheck source=../../tools/xvfb.sh
source "$here/../../tools/xvfb.sh"
qv_start_xvfb 1280x720x16 150 || { echo "0 passed, 1 failed"; exit 1; }
export DISPLAY=$qv_xvfb_display WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
"$wine" wineboot -i >"$dir/wineboot.log" 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# A crashing program ends at once with its backtrace: the crash dialog would wait for a click.
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
EXPECT_MODE=1 bash "$here/saver_mode1_e2e.sh" wine "$program"
