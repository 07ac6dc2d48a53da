#!/usr/bin/env bash
# Runs a command in a session of its own for at most SECONDS, then ends whatever of that session
# is still running: the servers and programs a test started, whether the test finished or hung.
# Nothing is left to hold CTest's output pipe, and a hang shows what hung before it is killed.
# Exits with the command's status, or 124 when it ran out of time.
# Usage: tools/bounded.sh SECONDS command [arguments...]
set -uo pipefail
limit=${1:?usage: $0 SECONDS command [arguments...]}
shift
[[ $# -gt 0 ]] || { echo "usage: $0 SECONDS command [arguments...]" >&2; exit 2; }
scratch=$(mktemp -d -t qvbounded.XXXXXX)

# Not a process-group leader (no job control here), so setsid execs in place: $! is the session.
setsid "$@" &
session=$!

end_session() {
  pkill -TERM -s "$session" 2>/dev/null || return 0
  for _ in $(seq 50); do
    pgrep -s "$session" >/dev/null || return 0
    sleep 0.1
  done
  pkill -KILL -s "$session" 2>/dev/null
}

# The watchdog waits with read's own time-out on a pipe nobody writes: no child process that
# could outlive it.
mkfifo "$scratch/never"
(
  exec 4<>"$scratch/never"
  read -r -t "$limit" -u 4
  : >"$scratch/timed-out"
  {
    echo "TIMED OUT after $limit s: $*"
    echo "still running:"
    ps -o pid,etimes,stat,args -s "$session"
  } >&2
  end_session
) &
watchdog=$!

wait "$session"
status=$?
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null
# The command is gone (or was ended); whatever it left behind goes too.
end_session
[[ -e "$scratch/timed-out" ]] && status=124
rm -rf "$scratch"
exit "$status"
