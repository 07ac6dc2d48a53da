# Sourced: qv_start_xvfb SCREEN [FIRST] starts a private Xvfb (SCREEN like 1280x720x24, or
# several separated by spaces for as many X screens) on a display number that nobody holds, from
# FIRST upwards, and sets qv_xvfb_display (":N") and qv_xvfb_pid. QV_XVFB_ARGS adds arguments
# (-noreset, -extension MIT-SHM). Returns 1, with Xvfb's log on stderr, when no display could be
# started.
#
# The number is named explicitly: letting Xvfb search (-displayfd alone) disturbs the lock files
# of displays in use. A free-looking number can still be taken (a server of another mount
# namespace holds the abstract socket), so readiness comes from -displayfd and a server that
# exits instead makes us move on: without that, DISPLAY would name somebody else's screen.
# qv_forget_xvfb DISPLAY clears what a server killed outright left behind.

# A display number is taken while a live process holds its lock file. A server killed outright
# leaves its lock and socket behind, and Xvfb starts on such a number, so it counts as free.
qv_display_taken() {
  local lock=/tmp/.X$1-lock holder
  [[ -e $lock ]] || return 1
  read -r holder <"$lock" 2>/dev/null || return 0
  [[ $holder =~ ^[0-9]+$ ]] || return 0
  kill -0 "$holder" 2>/dev/null
}

# After a server was killed outright (SIGKILL): its lock and socket, which it could not remove.
qv_forget_xvfb() {
  local n=${1#:}
  qv_display_taken "$n" || rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
}

qv_start_xvfb() {
  local screen=${1:?screen geometry} display=${2:-$((100 + $$ % 50))} tries log ready geometry
  local -a screens=() extra=()
  local -i number=0
  for geometry in $screen; do
    screens+=(-screen "$number" "$geometry")
    number+=1
  done
  read -r -a extra <<<"${QV_XVFB_ARGS:-}"
  log=$(mktemp -t qvxvfb-log.XXXXXX)
  ready=$(mktemp -t qvxvfb-ready.XXXXXX)
  qv_xvfb_pid=
  qv_xvfb_display=
  for tries in $(seq 50); do
    while qv_display_taken "$display"; do
      display=$((display + 1))
    done
    : >"$ready"
    Xvfb ":$display" -displayfd 3 "${screens[@]}" -nolisten tcp "${extra[@]}" 3>"$ready" 2>"$log" &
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
