#!/usr/bin/env bash
# End to end for the Windows build on a Windows without some graphics runtimes: graphic mode 0
# full screen with the listed libraries disabled in Wine, in a display and prefix of its own so
# that no saver of an earlier test is on the screen or in the prefix's services. The next
# back-end must draw the samples and the fallback must be stored.
# Usage: missing_runtime_e2e.sh LIBRARIES EXPECTED_MODE PROGRAM.scr   (LIBRARIES: d3d9 or d3d9,ddraw)
set -uo pipefail
libraries=${1:?the libraries to disable}
expected=${2:?the graphic mode to find stored}
program=${3:?the program}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tools/wine-session.sh
source "$here/../../tools/wine-session.sh"
GRAPHIC_MODE=0 EXPECT_MODE=$expected MISSING_DLLS=$libraries \
  bash "$here/../ddraw/saver_mode1_e2e.sh" wine "$program"
