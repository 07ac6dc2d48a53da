# Sourced by scripts that run the Windows build: one Xvfb display and one Wine prefix for the
# whole run, both temporary, both gone at exit. Sets DISPLAY, WINEPREFIX and QV_WINE.
QV_WINE=${QV_WINE:-/usr/lib/wine/wine64}
qv_session_dir=$(mktemp -d -t qvwine.XXXXXX)

qv_stop_session() {
  WINEPREFIX="$qv_session_dir/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [[ -n "${qv_xvfb_pid:-}" ]] && kill "$qv_xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$qv_session_dir"
}
trap qv_stop_session EXIT

# A display number that nobody holds.
qv_display=90
while [[ -e /tmp/.X11-unix/X$qv_display || -e /tmp/.X$qv_display-lock ]]; do
  qv_display=$((qv_display + 1))
done
Xvfb ":$qv_display" -screen 0 1920x1080x24 -nolisten tcp >"$qv_session_dir/xvfb.log" 2>&1 &
qv_xvfb_pid=$!
for _ in $(seq 100); do
  [[ -e /tmp/.X11-unix/X$qv_display ]] && break
  sleep 0.1
done

export DISPLAY=":$qv_display"
export WINEPREFIX="$qv_session_dir/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p  # one server for all the programs of the run
"$QV_WINE" wineboot -i >"$qv_session_dir/wineboot.log" 2>&1
# Unmanaged windows: without a window manager Wine would wait two seconds on every hidden window.
"$QV_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
