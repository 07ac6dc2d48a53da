#!/usr/bin/env bash
# Runs one command on a private Xvfb display (1280x720, 24 bits) and removes the display after:
# the Linux gui tests (CTest label gui) run through it. Exits with the command's status.
# Usage: tools/with-xvfb.sh command [arguments...]
set -uo pipefail
[[ $# -gt 0 ]] || { echo "usage: $0 command [arguments...]" >&2; exit 2; }
dir=$(mktemp -d -t qvxvfb.XXXXXX)
cleanup() {
  [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# A display number that nobody holds, named explicitly: letting Xvfb search (-displayfd alone)
# disturbs the lock files of displays in use. Parallel runs start at different numbers and move
# on when Xvfb finds the number taken after all.
display=$((100 + $$ % 50))
for _ in $(seq 50); do
  while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
    display=$((display + 1))
  done
  : >"$dir/ready"
  Xvfb ":$display" -displayfd 3 -screen 0 1280x720x24 -nolisten tcp \
    3>"$dir/ready" 2>"$dir/xvfb.log" &
  xvfb=$!
  for _ in $(seq 200); do
    [[ -s "$dir/ready" ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  [[ -s "$dir/ready" ]] && break
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; xvfb=
  display=$((display + 1))
done
[[ -n "${xvfb:-}" ]] || { echo "Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
DISPLAY=":$display" "$@"
