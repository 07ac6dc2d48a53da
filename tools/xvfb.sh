# Sourced: qv_start_xvfb SCREEN [FIRST] starts a private Xvfb (SCREEN like 1280x720x24) on a
# display number that nobody holds, from FIRST upwards, and sets qv_xvfb_display (":N") and
# qv_xvfb_pid. Returns 1, with Xvfb's log on stderr, when no display could be started.
#
# The number is named explicitly: letting Xvfb search (-displayfd alone) disturbs the lock files
# of displays in use. A free-looking number can still be taken (a server of another mount
# namespace holds the abstract socket), so readiness comes from -displayfd and a server that
# exits instead makes us move on: without that, DISPLAY would name somebody else's screen.
qv_start_xvfb() {
  local screen=${1:?screen geometry} display=${2:-$((100 + $$ % 50))} tries log ready
  log=$(mktemp -t qvxvfb-log.XXXXXX)
  ready=$(mktemp -t qvxvfb-ready.XXXXXX)
  qv_xvfb_pid=
  qv_xvfb_display=
  for tries in $(seq 50); do
    while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
      display=$((display + 1))
    done
    : >"$ready"
    Xvfb ":$display" -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$ready" 2>"$log" &
    qv_xvfb_pid=$!
    for _ in $(seq 200); do
      [[ -s "$ready" ]] && break
      kill -0 "$qv_xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    if [[ -s "$ready" ]]; then
      qv_xvfb_display=":$display"
      rm -f "$log" "$ready"
      return 0
    fi
    kill "$qv_xvfb_pid" 2>/dev/null
    wait "$qv_xvfb_pid" 2>/dev/null
    qv_xvfb_pid=
    display=$((display + 1))
  done
  echo "Xvfb did not start after $tries displays:" >&2
  cat "$log" >&2
  rm -f "$log" "$ready"
  return 1
}
