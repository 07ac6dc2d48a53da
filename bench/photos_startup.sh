#!/usr/bin/env bash
# Start-up with twenty camera-sized photos: the time from the start to the first frame that shows
# a sprite, and the peak resident memory, of the Linux program and of the Windows build under
# Wine, in graphic modes 0, 1 and 2, on one Xvfb at 1920x1080. Each figure is the median of
# QV_PHOTOS_RUNS runs (default 3), with the spread (lowest to highest). Writes the photo section
# of docs/performance.md and leaves the rest of the file as it is. Not part of make test.
#
# The photos: twenty 8000 x 6000 JPEGs at quality 90 made by ImageMagick (smooth gradients and
# plasma, flat shapes, fine Gaussian noise), cached in build/photos-bench/ and made again only
# when missing or when their recipe changes.
# Environment: QV_PHOTOS_RUNS (3), QV_PHOTOS_TIMEOUT (seconds to wait for a sprite, 180),
# QV_PHOTOS_SETTLE (seconds the saver runs on after its first sprite, 2), QV_PHOTOS_MIN_FREE_MB
# (a run stops when the machine has less memory available, 3072), QV_PHOTOS_MODES ("0 1 2"),
# QV_PHOTOS_PROGRAMS ("linux wine").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${QV_PHOTOS_RUNS:-3}
timeout=${QV_PHOTOS_TIMEOUT:-180}
settle=${QV_PHOTOS_SETTLE:-2}
min_free=${QV_PHOTOS_MIN_FREE_MB:-3072}
modes=${QV_PHOTOS_MODES:-0 1 2}
programs=${QV_PHOTOS_PROGRAMS:-linux wine}
photos=build/photos-bench
count=20
# The tree measured: its commit, and whether it had changes of its own.
tree=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[[ -z "$(git status --porcelain --untracked-files=no -- . ':!docs/performance.md' 2>/dev/null)" ]] || tree="$tree with uncommitted changes"

for tool in convert xwd Xvfb python3 /usr/lib/wine/wine64; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: tools/deps.sh test" >&2; exit 1; }
done

# One photo: a plasma of two colours over a diagonal gradient, three flat shapes, drawn at a
# tenth of the size and enlarged, so that the gradients are smooth, then noise at full size.
recipe='plasma+gradient 800x600, shapes, blur 1, resize 8000x6000, noise gaussian 0.5, q90, v2'
make_photo() {  # index (1..20), file
  local i=$1 file=$2
  local palettes=('#4a6d8f-#d9b38c' '#2f4f2f-#c9d6a3' '#7a3b2e-#f0c987' '#1d3557-#a8dadc' '#5c4d7d-#f4a261')
  local skies=('#102030-#f4e2b8' '#0b1a2a-#8fb8de' '#2b1d14-#f7d9a8' '#121212-#e0e0e0')
  local x1=$((100 + i * 37 % 500)) y1=$((150 + i * 53 % 300)) x2=$((400 + i * 71 % 300)) y2=$((80 + i * 29 % 250))
  nice convert -seed "$i" -size 800x600 "plasma:${palettes[i % 5]}" \
    \( -size 1400x1400 "gradient:${skies[i % 4]}" -rotate $((i * 17 % 360)) -gravity center -extent 800x600 +repage \) \
    -compose overlay -composite -compose over \
    -fill '#c8553d' -draw "circle $x1,$y1 $x1,$((y1 + 60 + i * 7 % 50))" \
    -fill '#2e5e4e' -draw "rectangle $x2,$y2 $((x2 + 120 + i * 11 % 90)),$((y2 + 180 + i * 13 % 100))" \
    -fill '#f2c14e' -draw "ellipse $((200 + i * 43 % 400)),$((420 + i * 19 % 120)) 90,40 0,360" \
    -blur 0x1 -resize '8000x6000!' -attenuate 0.5 +noise Gaussian -quality 90 "$file"
}
mkdir -p "$photos"
if [[ "$(cat "$photos/recipe" 2>/dev/null)" != "$recipe" ]] || [[ ! -f "$photos/qvScreenSaver.txt" ]]; then
  rm -f "$photos"/photo-*.jpg "$photos/recipe"
fi
for i in $(seq "$count"); do
  file=$(printf '%s/photo-%02d.jpg' "$photos" "$i")
  [[ -s "$file" ]] && continue
  echo "Making $file (8000 x 6000, quality 90)"
  make_photo "$i" "$file"
done
for i in $(seq "$count"); do printf '%d,photo-%02d.jpg\r\n' $((40 + i)) "$i"; done >"$photos/qvScreenSaver.txt"
echo "$recipe" >"$photos/recipe"
photo_mb=$(du -cm "$photos"/photo-*.jpg | awk 'END { print $1 }')

echo "Building the Linux program and the Windows build"
tools/build.sh linux qvScreenSaver >/dev/null
tools/build.sh windows qvScreenSaver >/dev/null

# One Xvfb and one Wine prefix for every run; a black root, so that only the saver's photos
# bring colours to the screen.
export QV_XVFB_ARGS="-br"
export QV_WINE_SCREEN=1920x1080x24
# shellcheck source=../tools/wine-session.sh
source tools/wine-session.sh
work="$qv_session_dir/photos"
mkdir -p "$work/config/qvScreenSaver"
export XDG_CONFIG_HOME="$work/config"
folder_linux="$root/$photos"
folder_windows=$("$QV_WINE" winepath -w "$folder_linux" 2>/dev/null | tr -d '\r')

settings() {  # platform mode
  if [[ $1 == linux ]]; then
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zelkor_Programs\\qvScreenSaver]\r\n"Path"="%s"\r\n"File"="qvScreenSaver.txt"\r\n"GraphicMode"=dword:%08x\r\n' \
      "$folder_linux" "$2" >"$XDG_CONFIG_HOME/qvScreenSaver/registry.reg"
  else
    local key='HKCU\Software\Zelkor_Programs\qvScreenSaver'
    for _ in 1 2 3; do
      "$QV_WINE" reg add "$key" /v Path /t REG_SZ /d "$folder_windows" /f >/dev/null 2>&1 &&
        "$QV_WINE" reg add "$key" /v File /t REG_SZ /d qvScreenSaver.txt /f >/dev/null 2>&1 &&
        "$QV_WINE" reg add "$key" /v GraphicMode /t REG_DWORD /d "$2" /f >/dev/null 2>&1 && return 0
      sleep 1
    done
    echo "Wine's reg did not store the settings" >&2
    return 1
  fi
}

results="$work/results"
: >"$results"
for mode in $modes; do
  for platform in $programs; do
    settings "$platform" "$mode"
    if [[ $platform == linux ]]; then command=("$root/build/linux/qvScreenSaver" /s)
    else command=("$QV_WINE" "$root/build/windows/qvScreenSaver.scr" /s); fi
    for run in $(seq "$runs"); do
      line=$(python3 bench/photos_watch.py --timeout "$timeout" --settle "$settle" \
        --min-free-mb "$min_free" --log "$work/$platform-$mode-$run.log" --shot "$work/shot.xwd" -- "${command[@]}")
      # The first screen with a sprite of the last run that showed one, to look at.
      [[ -s "$work/shot.xwd" ]] && convert "xwd:$work/shot.xwd" -resize 50% "$photos/first-sprite-$platform-mode$mode.png" && rm -f "$work/shot.xwd"
      echo "mode $mode, $platform, run $run: $line (first sprite ms, peak KiB, outcome)"
      echo "$mode $platform $line" >>"$results"
    done
  done
done

table=$(awk -v runs="$runs" '
  function median(list, n,   a, i, j, t) {
    split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    lo[0] = a[1]; hi[0] = a[n]
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { key = $1 " " $2
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    if ($3 >= 0) { times[key] = times[key] " " $3 / 1000; shown[key]++ }
    peaks[key] = peaks[key] " " $4 / 1024; total[key]++
    outcome[key] = outcome[key] (outcome[key] == "" ? "" : ", ") $5 }
  END {
    print "| mode | program | first sprite, median | spread | peak memory, median | spread | runs shown |"
    print "|---|---|---:|---:|---:|---:|---|"
    for (k = 1; k <= keys; k++) {
      key = order[k]; split(key, p, " ")
      name = p[2] == "linux" ? "Linux program" : "Windows build under Wine"
      if (shown[key] > 0) { t = median(times[key], shown[key]); time = sprintf("%.1f s", t); tspread = sprintf("%.1f to %.1f s", lo[0], hi[0]) }
      else { time = "none"; tspread = "" }
      m = median(peaks[key], total[key])
      notes = shown[key] + 0 "/" total[key]
      if (shown[key] < total[key]) { gsub("_", " ", outcome[key]); notes = notes " (" outcome[key] ")" }
      printf("| %s | %s | %s | %s | %.0f MiB | %.0f to %.0f MiB | %s |\n", p[1], name, time, tspread, m, lo[0], hi[0], notes)
    }
  }' "$results")
echo
echo "$table"

{
  echo "<!-- bench-photos: begin -->"
  echo "## Start-up with twenty camera photos"
  echo
  echo "Written by \`bench/photos_startup.sh\` on $(date '+%Y-%m-%d %H:%M') for the tree at $tree, Xvfb at"
  echo "1920x1080: the saver full screen with twenty 8000 x 6000 JPEGs of quality 90 ($photo_mb MB in all,"
  echo "made by ImageMagick: gradients, plasma, flat shapes and noise), $runs runs per row. *First sprite*:"
  echo "from the start of the program to the first screen (xwd of the root window, looked at about every"
  echo "0.1 s) that shows a sprite. *Peak memory*: the program's resident high-water mark (VmHWM), read"
  echo "$settle s after its first sprite or at its end; under Wine that of the process that runs the .scr"
  echo "(the wine64 process), without wineserver and Wine's services. A run that shows no sprite within"
  echo "$timeout s is stopped then."
  echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); the machine is shared."
  echo
  echo "$table"
  echo "<!-- bench-photos: end -->"
} | python3 bench/doc_section.py docs/performance.md photos
echo
echo "Wrote the photo section of docs/performance.md"
