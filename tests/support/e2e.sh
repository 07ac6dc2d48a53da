# Sourced by the end-to-end scripts that drive the saver program on an X display, as the Linux
# program or as the Windows build under Wine:
#   source tests/support/e2e.sh NAME linux|wine PROGRAM
# sets `mode` (linux or wine), `program` (its absolute path), `wine`, `work` (a temporary folder,
# removed at exit), `pid` (the program that qv_launch started, killed at exit), `passed` (for
# fail's count), the settings' `key` and, on Linux, `reg` (our registry file, kept under
# $work by XDG_CONFIG_HOME). Scripts that need more at exit define qv_cleanup_extra.
mode=${2:?linux or wine}
program=$(cd "$(dirname "${3:?the program}")" && pwd)/$(basename "$3")
wine=${QV_WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d -t "qv${1:?a name}.XXXXXX")
pid=
passed=0
key='Software\Zelkor_Programs\qvScreenSaver'
export XDG_CONFIG_HOME=$work/config
reg=$XDG_CONFIG_HOME/qvScreenSaver/registry.reg

# qv_end: ends the program that qv_launch started: asked with SIGTERM, killed when it has not
# gone within 20 s (a program that waits in a message box may not answer).
qv_end() {
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}

# qv_await_exit SECONDS: waits up to SECONDS for the program to end by itself; fails when it
# does not. The status of its exit is in `status`.
qv_await_exit() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid"
  status=$?
  pid=
}

qv_cleanup() {
  qv_end
  declare -F qv_cleanup_extra >/dev/null && qv_cleanup_extra
  rm -rf "$work"
}
trap qv_cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  echo "$passed passed, 1 failed"
  exit 1
}

# qv_launch ARGUMENTS: starts the program in the background (output in $work/out.log) and sets
# pid. The Linux program runs in $work, so nothing it might write lands in the source tree.
qv_launch() {
  if [[ $mode == linux ]]; then
    (cd "$work" && exec "$program" "$@") >"$work/out.log" 2>&1 &
  else
    "$wine" "$program" "$@" >"$work/out.log" 2>&1 &
  fi
  pid=$!
}

# qv_wine_reg ARGUMENTS: Wine's reg, tried up to three times: on a busy machine one start of it
# was seen to fail while the prefix's desktop process restarted.
qv_wine_reg() {
  local attempt
  for attempt in 1 2 3; do
    "$wine" reg "$@" >/dev/null 2>&1 && return 0
    sleep 1
  done
  return 1
}

# qv_store_settings NAME=dword:N | NAME=TEXT ...: the saver's settings become exactly these
# values: our registry file on Linux, the prefix's key under Wine. A text is written as it is
# (on Linux it must hold no backslash or quote).
qv_store_settings() {
  local pair name value
  if [[ $mode == linux ]]; then
    mkdir -p "$(dirname "$reg")"
    {
      printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\%s]\n' "$key"
      for pair; do
        name=${pair%%=*} value=${pair#*=}
        if [[ $value == dword:* ]]; then
          printf '"%s"=dword:%08x\n' "$name" "${value#dword:}"
        else
          printf '"%s"="%s"\n' "$name" "$value"
        fi
      done
    } >"$reg"
  else
    "$wine" reg delete "HKCU\\$key" /f >/dev/null 2>&1
    for pair; do
      name=${pair%%=*} value=${pair#*=}
      if [[ $value == dword:* ]]; then
        qv_wine_reg add "HKCU\\$key" /v "$name" /t REG_DWORD /d "${value#dword:}" /f || return 1
      else
        qv_wine_reg add "HKCU\\$key" /v "$name" /d "$value" /f || return 1
      fi
    done
  fi
}

# qv_stored_dword NAME: the stored DWORD value in decimal, or nothing when there is none.
qv_stored_dword() {
  local hex
  if [[ $mode == linux ]]; then
    hex=$(tr -d '\r' <"$reg" 2>/dev/null | sed -n "s/^\"$1\"=dword:\([0-9a-fA-F]*\)$/\1/p")
  else
    hex=$("$wine" reg query "HKCU\\$key" /v "$1" 2>/dev/null | tr -d '\r' |
      sed -n 's/.*REG_DWORD *0x\([0-9a-fA-F]*\).*/\1/p')
  fi
  [[ -n "$hex" ]] && echo $((16#$hex))
  return 0
}

# qv_background_limits: the brightest red, green and blue that the saver's background can show
# on this display, as "R G B". The saver's never exceed 67, 59 and 73, but a 15- or 16-bit screen
# keeps 5 or 6 bits of each, and a screenshot widens them again: blue 72 reads back as 74.
qv_background_limits() {
  xwd -root -silent > "$work/limits.xwd" || return 1
  python3 - "$work/limits.xwd" <<'PY'
import struct, sys
depth = struct.unpack(">4I", open(sys.argv[1], "rb").read(16))[3]  # header size, version, format, depth
bits = {15: (5, 5, 5), 16: (5, 6, 5)}.get(depth, (8, 8, 8))
def shown(limit, n):
    levels = (1 << n) - 1
    kept = {v * levels // 255 for v in range(limit + 1)} | {round(v * levels / 255) for v in range(limit + 1)}
    return max(round(q * 255 / levels) for q in kept)
print(*(shown(limit, n) for limit, n in zip((67, 59, 73), bits)))
PY
}
