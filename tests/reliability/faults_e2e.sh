#!/usr/bin/env bash
# Faults and bad input, end to end: the real saver program on the X display of tools/with-xvfb.sh
# (1280x720), one case per row, each with what the user sees. Prints a table and exits 1 when a
# case does not behave as written.
# Usage: faults_e2e.sh SAVER FOREIGN_WINDOW_HELPER
set -uo pipefail
saver=$(realpath "${1:?usage: faults_e2e.sh SAVER FOREIGN_WINDOW_HELPER}")
helper=$(realpath "${2:?usage: faults_e2e.sh SAVER FOREIGN_WINDOW_HELPER}")
samples=$(dirname "$saver")  # the build puts the sample images beside the program
work=$(mktemp -d -t qvfaults.XXXXXX)
cleanup() {
  [[ -n "${running:-}" ]] && kill -KILL "$running" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
# shellcheck source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"

# Unique colours on the screen.
colours() { xwd -root -silent | convert xwd:- -format '%k' info: 2>/dev/null || echo 0; }
# What the screen shows: sprites (more than one colour), background (one colour that drifts
# between two looks 0.4 s apart) or blank (one colour that stays).
looks() {
  local first second
  first=$(xwd -root -silent | convert xwd:- -format '%k %[pixel:p{0,0}]' info: 2>/dev/null)
  sleep 0.4
  second=$(xwd -root -silent | convert xwd:- -format '%k %[pixel:p{0,0}]' info: 2>/dev/null)
  if [[ ${second%% *} != 1 ]]; then echo sprites
  elif [[ "$first" != "$second" ]]; then echo background
  else echo blank; fi
}
row() {  # case, expected, observed
  local verdict=PASS
  [[ "$2" == "$3" ]] || { verdict=FAIL; failures=$((failures + 1)); }
  printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$verdict"
}

# A settings file for one case: its lines under the saver's key. XDG_CONFIG_HOME is per case.
settings() {
  export XDG_CONFIG_HOME="$work/config-$1"
  shift
  mkdir -p "$XDG_CONFIG_HOME/qvScreenSaver"
  { printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zelkor_Programs\\qvScreenSaver]\n'
    printf '%s\n' "$@"; } >"$XDG_CONFIG_HOME/qvScreenSaver/registry.reg"
}
content() {  # a folder with the samples and a definitions file naming them
  local folder=$1
  mkdir -p "$folder"
  cp "$samples"/*.bmp "$samples"/*.png "$samples"/*.jpg "$samples"/*.gif "$samples"/*.ico "$samples"/*.wmf "$folder"/
  cp "$samples/qvScreenSaver.txt" "$folder/"
}

# The limit of every wait for a state below: generous, since a busy machine with the sanitizers
# may take many times the usual second; each wait ends as soon as its state holds.
patience=30

# Waits for the running saver to exit, up to the limit; sets outcome ("exit N" or "hung", after
# which it is killed).
await_exit() {
  local suffix=${1:-}
  for _ in $(seq $((patience * 20))); do kill -0 "$running" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$running" 2>/dev/null; then
    # Where each of its threads waits, so that a hang explains itself in the log.
    local task
    for task in /proc/"$running"/task/*; do
      echo "hung saver, thread ${task##*/}: $(cat "$task/comm" 2>/dev/null) waits in $(cat "$task/wchan" 2>/dev/null), syscall $(cut -d' ' -f1 "$task/syscall" 2>/dev/null)" >&2
    done
    kill -KILL "$running"
    wait "$running" 2>/dev/null
    outcome=hung
  else
    wait "$running"
    outcome="exit $?$suffix"
  fi
  running=
}

# Waits, up to the limit, for the screen of $DISPLAY to show WANT while the saver runs.
await_look() {
  local deadline=$((SECONDS + patience))
  while kill -0 "$running" 2>/dev/null && ((SECONDS < deadline)); do
    [[ $(looks) == "$1" ]] && return 0
  done
  return 1
}

# Runs the saver with the arguments for at least SECONDS, until the screen shows WANT (sprites,
# background, blank) or, for WANT exit, until it ends by itself; then presses a key. Sets: shown
# (what the screen last showed, or none when it ended by itself) and outcome ("exit N", "exit N
# at once" for an end before the key, "hung").
run_saver() {
  local seconds=$1 want=$2
  shift 2
  "$saver" "$@" >"$work/saver.log" 2>&1 &
  running=$!
  sleep "$seconds"
  local deadline=$((SECONDS + patience))
  shown=none
  while kill -0 "$running" 2>/dev/null; do
    [[ $want != exit ]] && { shown=$(looks); [[ $shown == "$want" ]] && break; }
    ((SECONDS < deadline)) || break
    [[ $want == exit ]] && sleep 0.1
  done
  if ! kill -0 "$running" 2>/dev/null; then
    shown=none
    await_exit " at once"
    return
  fi
  [[ $shown == none ]] && shown=$(looks)
  xdotool key space
  await_exit
}

# Runs the saver until the screen holds one colour that stays, then presses a key. With no sprite
# a tick redraws nothing, so the background stays as first painted; black would mean that nothing
# was painted at all. Sets shown ("still background", "black" or "none") and outcome.
run_saver_still() {
  "$saver" "$@" >"$work/saver.log" 2>&1 &
  running=$!
  shown=none
  if await_look blank; then
    local pixel
    pixel=$(xwd -root -silent | convert xwd:- -format '%[pixel:p{0,0}]' info: 2>/dev/null)
    [[ $pixel == "srgb(0,0,0)" || $pixel == black ]] && shown=black || shown="still background"
  fi
  run_saver_finish
}

# The peak memory of a saver run, in MiB, read while it runs.
run_saver_peak() {
  "$saver" /s >"$work/saver.log" 2>&1 &
  running=$!
  sleep 2
  peak=$(awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$running/status" 2>/dev/null || echo 0)
  run_saver_finish
}
run_saver_finish() {
  if ! kill -0 "$running" 2>/dev/null; then await_exit " at once"; return; fi
  xdotool key space
  await_exit
}

images="$work/images"
content "$images"
good=("\"Path\"=\"$images\"" '"File"="qvScreenSaver.txt"' '"GraphicMode"=dword:00000002')

echo "| case | expected | observed | result |"
echo "|---|---|---|---|"

# ---- Faults -------------------------------------------------------------------------------------

# The X server killed under the saver: its own Xvfb, killed with SIGKILL, in each mode.
for mode in 2 1 0; do
  settings "xkill-$mode" "\"Path\"=\"$images\"" '"File"="qvScreenSaver.txt"' "\"GraphicMode\"=dword:0000000$mode"
  if ! qv_start_xvfb 640x480x24 $((160 + $$ % 40)); then
    row "X server killed under the saver (/s, mode $mode)" "exit 0, no core file" "no Xvfb"
    continue
  fi
  xvfb=$qv_xvfb_pid
  (cd "$work" && ulimit -c unlimited && exec env DISPLAY="$qv_xvfb_display" "$saver" /s) >"$work/saver.log" 2>&1 &
  running=$!
  # Killed while the saver draws on it, however long the start took.
  DISPLAY=$qv_xvfb_display await_look sprites
  kill -KILL "$xvfb"
  wait "$xvfb" 2>/dev/null
  qv_forget_xvfb "$qv_xvfb_display"
  await_exit
  core=$(find "$work" -maxdepth 1 -name 'core*' | wc -l)
  row "X server killed under the saver (/s, mode $mode)" "exit 0, no core file" \
    "$outcome, $([[ $core -eq 0 ]] && echo no core file || echo core file)"
done

# The preview's parent window, another program's, destroyed, in each mode.
for mode in 2 1 0; do
  settings "preview-$mode" "\"Path\"=\"$images\"" '"File"="qvScreenSaver.txt"' "\"GraphicMode\"=dword:0000000$mode"
  coproc foreign { "$helper"; }
  read -r parent <&"${foreign[0]}"
  "$saver" /p "$parent" >"$work/saver.log" 2>&1 &
  running=$!
  await_look sprites
  alive=$(kill -0 "$running" 2>/dev/null && echo running || echo gone)
  echo destroy >&"${foreign[1]}"
  read -r _ <&"${foreign[0]}"
  await_exit
  exec {foreign[1]}>&-
  wait "$foreign_PID" 2>/dev/null
  row "preview parent destroyed (/p <window>, mode $mode)" "running, then exit 0" "$alive, then $outcome"
done

# The settings folder read-only, and the disk full, during the first start's writes of the
# defaults (GraphicMode and Opacity are missing): a tmpfs of a user namespace, no root needed.
for fault in read-only disk-full; do
  settings "$fault" "\"Path\"=\"$images\"" '"File"="qvScreenSaver.txt"'
  config=$XDG_CONFIG_HOME
  cp "$config/qvScreenSaver/registry.reg" "$work/before.reg"
  if [[ $fault == read-only ]]; then
    prepare='mount -o remount,ro,size=64k tmpfs "$QV_CONFIG"'
  else
    prepare='dd if=/dev/zero of="$QV_CONFIG/filler" bs=4k >/dev/null 2>&1; true'
  fi
  QV_CONFIG=$config QV_SAVER=$saver QV_PREPARE=$prepare QV_COPY="$work/before.reg" unshare -rm bash -c '
    mount -t tmpfs -o size=64k tmpfs "$QV_CONFIG" || exit 3
    mkdir -p "$QV_CONFIG/qvScreenSaver" && cp "$QV_COPY" "$QV_CONFIG/qvScreenSaver/registry.reg"
    eval "$QV_PREPARE"
    "$QV_SAVER" /s & pid=$!
    sleep 1.5
    kill -0 $pid || { wait $pid; echo "exit $? at once"; exit 0; }
    n=$(xwd -root -silent | convert xwd:- -format %k info:)
    xdotool key space
    wait $pid; status=$?
    same=$(cmp -s "$QV_COPY" "$QV_CONFIG/qvScreenSaver/registry.reg" && echo intact || echo changed)
    echo "$([[ $n -gt 1 ]] && echo sprites || echo no sprites), exit $status, settings file $same"
  ' >"$work/$fault.out" 2>"$work/$fault.err"
  row "settings folder $fault during the default writes" "sprites, exit 0, settings file intact" "$(tail -n 1 "$work/$fault.out")"
done

# Images deleted and replaced while the saver runs: they are read once, at the start.
changing="$work/changing"
content "$changing"
settings changing "\"Path\"=\"$changing\"" '"File"="qvScreenSaver.txt"' '"GraphicMode"=dword:00000002'
"$saver" /s >"$work/saver.log" 2>&1 &
running=$!
sleep 1
rm -f "$changing"/ball.bmp "$changing"/moon.jpg "$changing"/fish.wmf
head -c 100 /dev/urandom >"$changing/star.bmp"
cp "$changing/gem.ico" "$changing/heart.png"
sleep 1
shown=$(looks)
run_saver_finish
row "images deleted and replaced while running" "sprites, exit 0" "$shown, $outcome"
run_saver 1.5 sprites /s
row "the next start with those images gone or damaged" "sprites, exit 0" "$shown, $outcome"

# The definitions file or an image that is not a regular file: refused at once (CreateFileW
# opens only regular files for reading), never waited on.
odd="$work/odd"
mkdir -p "$odd/folder.txt" "$odd/folder.bmp"
mkfifo "$odd/fifo.txt" "$odd/fifo.bmp" "$odd/held.txt"
ln -s /dev/zero "$odd/zero.txt"
ln -s /dev/zero "$odd/zero.bmp"
cp "$samples/ball.bmp" "$odd/"
exec {holder}<>"$odd/held.txt"  # a writer that never writes: a blocking read would wait forever
for name in folder.txt fifo.txt held.txt zero.txt; do
  settings "defs-$name" "\"Path\"=\"$odd\"" "\"File\"=\"$name\"" '"GraphicMode"=dword:00000002'
  run_saver 1 exit /s
  row "definitions file is ${name%.txt} ($name)" "exit 0 at once" "$outcome"
done
exec {holder}>&-
printf '41,folder.bmp\r\n42,fifo.bmp\r\n43,zero.bmp\r\n44,ball.bmp\r\n' >"$odd/images.txt"
settings odd-images "\"Path\"=\"$odd\"" '"File"="images.txt"' '"GraphicMode"=dword:00000002'
run_saver 1.5 sprites /s
row "images that are a folder, a FIFO, /dev/zero, then one bitmap" "sprites, exit 0" "$shown, $outcome"

# ---- Bad input ----------------------------------------------------------------------------------

bad="$work/bad"
mkdir -p "$bad"
python3 - "$bad" <<'PY'
import struct, sys, zlib
folder = sys.argv[1]
def bmp(name, width, height, bits, pixels, compression=0, palette=b""):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 2835, 2835, len(palette) // 4, 0)
    offset = 14 + 40 + len(palette)
    with open(f"{folder}/{name}", "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels)
def rows(width, height):  # 24-bit rows of stripes, so that any part of the image has colours
    pad = b"\0" * ((4 - width * 3 % 4) % 4)
    stripes = bytes(b for x in range(width) for b in (x * 7 & 255, 0x80, 0xF0)) + pad
    return b"".join(bytes((y * 3 + b) & 255 if i % 3 == 1 else b for i, b in enumerate(stripes[:width * 3])) + pad
                    for y in range(height))
bmp("wide.bmp", 3000, 40, 24, rows(3000, 40))
bmp("tall.bmp", 40, 2000, 24, rows(40, 2000))
bmp("huge-both.bmp", 1500, 900, 24, rows(1500, 900))
bmp("empty.bmp", 0, 0, 24, b"")
# 20000 x 20000 claimed by an RLE8 bitmap of a few bytes and by a PNG cut after its header.
bmp("giant.bmp", 20000, 20000, 8, b"\x00\x01", compression=1, palette=b"\0\0\0\0\xff\xff\xff\0")
def chunk(kind, body): return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
with open(f"{folder}/giant.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\0" * 60001 * 4)) + chunk(b"IEND", b""))
PY
cp "$samples/ball.bmp" "$bad/"
defs() {  # definitions file name, then the image names for ids 41 on
  local file=$1 id=41
  shift
  : >"$bad/$file"
  for name in "$@"; do printf '%d,%s\r\n' "$id" "$name" >>"$bad/$file"; id=$((id + 1)); done
}
twenty() { local i; for i in $(seq 20); do printf '%s ' "$1"; done; }

for law_case in wide tall huge-both; do
  # Twenty sprites: each picks one of the three laws, so every law runs (all but certainly).
  defs "$law_case.txt" $(twenty "$law_case.bmp")
  for mode in 2 1 0; do
    settings "$law_case-$mode" "\"Path\"=\"$bad\"" "\"File\"=\"$law_case.txt\"" "\"GraphicMode\"=dword:0000000$mode"
    run_saver 2 sprites /s
    row "20 sprites larger than the 1280x720 screen ($law_case.bmp, mode $mode)" "sprites, exit 0" "$shown, $outcome"
  done
done

defs empty.txt empty.bmp ball.bmp
settings empty "\"Path\"=\"$bad\"" '"File"="empty.txt"' '"GraphicMode"=dword:00000002'
run_saver 1.5 sprites /s
row "a 0x0 bitmap beside a good one" "sprites, exit 0" "$shown, $outcome"

for giant in giant.bmp giant.png; do
  defs "$giant.txt" "$giant"
  settings "$giant" "\"Path\"=\"$bad\"" "\"File\"=\"$giant.txt\"" '"GraphicMode"=dword:00000002'
  run_saver_peak
  row "a 20000x20000 picture ($giant)" "refused, under 200 MiB, exit 0" \
    "refused, $( ((peak < 200)) && echo under 200 MiB || echo "$peak MiB"), $outcome"
done

missing=()
for i in $(seq 20); do missing+=("missing$i.png"); done
defs missing.txt "${missing[@]}"
settings missing "\"Path\"=\"$bad\"" '"File"="missing.txt"' '"GraphicMode"=dword:00000002'
run_saver 1.5 background /s
row "a definitions file whose 20 images are all missing" "background, exit 0" "$shown, $outcome"

# Paths at and beyond MAX_PATH (260 with the terminator): a folder whose image path is exactly
# 259 characters loads; one character more and that image is skipped; a Path of 300 characters
# is cut to 259 and names no folder.
long="$work/long"
prefix="$long/"
while ((${#prefix} < 259 - 9 - 60)); do prefix+=$(printf 'd%.0s' $(seq 60))/; done
fill=$((259 - 9 - ${#prefix}))
deep259="$prefix$(printf 'e%.0s' $(seq "$fill"))"
deep260="${deep259}f"
for folder in "$deep259" "$deep260"; do
  mkdir -p "$folder"
  cp "$samples/ball.bmp" "$folder/ball.bmp"  # /ball.bmp: 9 characters
  printf '41,ball.bmp\r\n' >"$folder/defs.txt"
done
settings path259 "\"Path\"=\"$deep259\"" '"File"="defs.txt"' '"GraphicMode"=dword:00000002'
run_saver 1.5 sprites /s
row "image path of 259 characters" "sprites, exit 0" "$shown, $outcome"
settings path260 "\"Path\"=\"$deep260\"" '"File"="defs.txt"' '"GraphicMode"=dword:00000002'
run_saver 1.5 exit /s
row "definitions path of 260 characters" "exit 0 at once" "$outcome"
settings path300 "\"Path\"=\"$deep260$(printf 'g%.0s' $(seq 40))\"" '"File"="defs.txt"' '"GraphicMode"=dword:00000002'
run_saver 1.5 exit /s
row "Path of 300 characters" "exit 0 at once" "$outcome"

# Registry values of the wrong type or size, and the extremes of GraphicMode and Opacity. A
# DWORD is read from the first 4 bytes of a value of any type, and a text from the bytes of a
# value of any type; modes other than 0, 1 and 2 move the sprites and draw nothing, so the
# screen stays as the window was made: blank. A Path or File whose bytes name nothing that
# exists leaves no definitions file, so the folder's own pictures stand in: none for a folder
# that is not there (the background only, as first painted), the samples for the samples'
# folder.
while IFS='|' read -r what line expected; do
  settings "value-$what" "\"Path\"=\"$images\"" '"File"="qvScreenSaver.txt"' "$line"
  run_saver 1.5 "${expected%%,*}" /s
  row "$what" "$expected" "$shown, $outcome"
done <<'CASES'
GraphicMode "2" as a string|"GraphicMode"="2"|blank, exit 0
GraphicMode of 2 bytes|"GraphicMode"=hex(4):02,00|sprites, exit 0
GraphicMode of 8 bytes (QWORD 2)|"GraphicMode"=hex(b):02,00,00,00,00,00,00,00|sprites, exit 0
GraphicMode 2^32 - 1|"GraphicMode"=dword:ffffffff|blank, exit 0
GraphicMode -2^31|"GraphicMode"=dword:80000000|blank, exit 0
Opacity 2^32 - 1 (mode 0)|"Opacity"=dword:ffffffff|sprites, exit 0
Opacity -2^31 (mode 0: alpha is the low 8 bits, here 0)|"Opacity"=dword:80000000|background, exit 0
Opacity 256 (mode 0: alpha 0 again)|"Opacity"=dword:00000100|background, exit 0
CASES
settings value-path-dword "\"Path\"=dword:00000001"
run_saver_still /s
row "Path as a DWORD (the text of its bytes names no folder)" "still background, exit 0" "$shown, $outcome"
settings file-binary "\"Path\"=\"$images\"" '"File"=hex:71,00,76,00' '"GraphicMode"=dword:00000002'
run_saver 1.5 sprites /s
row "File as binary bytes (the text \"qv\", no such file: the folder's pictures)" "sprites, exit 0" "$shown, $outcome"

# No definitions file: the pictures of the folder, whatever their names; nothing else in it.
loose="$work/loose"
mkdir -p "$loose/folder.png"
cp "$samples/heart.png" "$loose/heart.data"
printf 'not a picture' >"$loose/fake.jpg"
settings loose "\"Path\"=\"$loose\"" '"GraphicMode"=dword:00000002'
run_saver 1.5 sprites /s
row "a folder of pictures without a definitions file" "sprites, exit 0" "$shown, $outcome"
rm -f "$loose/heart.data"
run_saver_still /s
row "a folder without pictures or definitions file" "still background, exit 0" "$shown, $outcome"
settings loose-missing "\"Path\"=\"$loose/missing\""
run_saver_still /s
row "a base folder that does not exist (mode 0)" "still background, exit 0" "$shown, $outcome"

echo
echo "$failures failing case(s)"
exit $((failures > 0))
