#!/usr/bin/env bash
# make run / make run-wine: shows the saver full-screen with the bundled samples.
# With $DISPLAY it runs there until you press a key or move the mouse. Without a display it runs
# for a few seconds on a temporary Xvfb, saves a screenshot and prints its path.
# Usage: tools/run.sh linux|wine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-linux}
seconds=${QV_RUN_SECONDS:-5}

case "$target" in
  linux) binary="$root/build/linux/qvScreenSaver"; program=("$binary" /s) ;;
  wine) binary="$root/build/windows/qvScreenSaver.scr"; program=(/usr/lib/wine/wine64 "$binary" /s) ;;
  *) echo "usage: $0 linux|wine" >&2; exit 2 ;;
esac

if [[ ! -e "$binary" ]]; then
  echo "The saver program is not built: $binary" >&2
  exit 1
fi

# The samples stand beside the program, which is the default base folder. A first run stores
# that folder: keep the user's own settings out of it.
work=$(mktemp -d -t qvrun.XXXXXX)
cleanup() { [[ -n "${saver:-}" ]] && kill "$saver" 2>/dev/null; [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null; if [[ "$target" == wine ]]; then WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true; fi; rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config"
if [[ "$target" == wine ]]; then
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fi

if [[ -n "${DISPLAY:-}" ]]; then
  [[ "$target" == wine ]] && /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  "${program[@]}"
  exit 0
fi

# shellcheck source=xvfb.sh
source "$root/tools/xvfb.sh"
qv_start_xvfb 1280x720x24 90
xvfb=$qv_xvfb_pid
export DISPLAY=$qv_xvfb_display
if [[ "$target" == wine ]]; then
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi

"${program[@]}" &
saver=$!
sleep "$seconds"
mkdir -p "$root/build/screenshots"
shot="$root/build/screenshots/qvScreenSaver-$target.png"
xwd -root -silent | convert xwd:- "$shot"
echo "Screenshot of the running saver ($target, ${seconds} s, 1280x720): $shot"
