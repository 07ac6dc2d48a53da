# Sourced by scripts that run the Windows build: one Xvfb display and one Wine prefix for the
# whole run, both temporary, both gone at exit. Sets DISPLAY, WINEPREFIX and QV_WINE. The screen
# is 1920x1080 at 24 bits, or QV_WINE_SCREEN.
QV_WINE=${QV_WINE:-/usr/lib/wine/wine64}
qv_session_dir=$(mktemp -d -t qvwine.XXXXXX)

qv_stop_session() {
  WINEPREFIX="$qv_session_dir/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [[ -n "${qv_xvfb_pid:-}" ]] && kill "$qv_xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$qv_session_dir"
}
trap qv_stop_session EXIT

# shellcheck source=xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
qv_start_xvfb "${QV_WINE_SCREEN:-1920x1080x24}" 90 || exit 1
export DISPLAY=$qv_xvfb_display
export WINEPREFIX="$qv_session_dir/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p  # one server for all the programs of the run
"$QV_WINE" wineboot -i >"$qv_session_dir/wineboot.log" 2>&1
# Unmanaged windows: without a window manager Wine would wait two seconds on every hidden window.
"$QV_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# A crashing program ends at once with its backtrace: the crash dialog would wait for a click.
"$QV_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
