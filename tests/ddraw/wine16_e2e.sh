#!/usr/bin/env bash
# End to end for the Windows build on a 16-bit display: a private Xvfb at depth 16 and a
# temporary Wine prefix; the saver in graphic mode 1 must fall to GDI (DirectDraw is used at 24
# and 32 bits only), still show the sprites, and store nothing ("GraphicMode" stays 1).
# Usage: wine16_e2e.sh PROGRAM.scr
set -uo pipefail
program=${1:?the program}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tools/wine-session.sh
QV_WINE_SCREEN=1280x720x16 source "$here/../../tools/wine-session.sh"
EXPECT_MODE=1 bash "$here/saver_mode1_e2e.sh" wine "$program"
