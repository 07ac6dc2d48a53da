#!/usr/bin/env bash
# End to end with Debian's xscreensaver, on the display given by $DISPLAY (tools/with-xvfb.sh):
# the Linux tree installed into a temporary DESTDIR (with --deb: its .deb, made by CPack and
# unpacked there), a temporary HOME whose .xscreensaver names the installed hack,
# xscreensaver-command -activate runs it in XScreenSaver's window (the screen shows the sprites),
# -deactivate ends it (the process exits).
# With --fps the hack runs with --fps and the bottom-left corner must show the overlay's text.
# The description is checked too: its options, and (with strace) that xscreensaver-settings
# opens that very file name.
# Usage: xscreensaver-e2e.sh BUILD_TREE [--deb] [--fps]
set -euo pipefail
tree=${1:?usage: $0 BUILD_TREE [--deb] [--fps]}
shift
deb=0 fps=
for option in "$@"; do
  case "$option" in
    --deb) deb=1 ;;
    --fps) fps=--fps ;;
    *) echo "unknown option: $option" >&2; exit 2 ;;
  esac
done
[[ -n "${DISPLAY:-}" ]] || { echo "FAIL: no DISPLAY"; exit 1; }
for tool in xscreensaver xscreensaver-command xwd convert; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/deps.sh test)"; exit 1; }
done

work=$(mktemp -d -t qvxss.XXXXXX)
xss=
# xscreensaver-command waits for XScreenSaver's answer: never for ever.
xss_command() { timeout 30 xscreensaver-command "$@"; }
cleanup() {
  xss_command -exit >/dev/null 2>&1 || true
  if [[ -n "$xss" ]]; then
    kill "$xss" 2>/dev/null || true
    wait "$xss" 2>/dev/null || true
  fi
  [[ -n "${hack_pid:-}" ]] && kill "$hack_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [[ -f "$work/home/xscreensaver.log" ]] && tail -20 "$work/home/xscreensaver.log"; exit 1; }

if [[ $deb -eq 1 ]]; then
  (cd "$tree" && cpack -G DEB -B "$work/deb") >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cpack -G DEB"; }
  package=$(ls "$work"/deb/*.deb)
  dpkg-deb -x "$package" "$work/root" || fail "dpkg-deb -x $package"
  echo "unpacked $(basename "$package")"
else
  DESTDIR="$work/root" cmake --install "$tree" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }
fi
hack="$work/root/usr/libexec/xscreensaver/qvScreenSaver"
program="$work/root/usr/lib/qvScreenSaver/qvScreenSaver"
[[ -L "$hack" && -x "$hack" ]] || fail "no hack link at $hack"
# The rest of the installation: the settings program's description, the menu entry, the manual
# (compressed, as Debian's are) and the icon.
share="$work/root/usr/share"
for file in xscreensaver/config/qvscreensaver.xml applications/qvScreenSaver.desktop \
            man/man6/qvScreenSaver.6.gz icons/hicolor/48x48/apps/qvScreenSaver.png; do
  [[ -s "$share/$file" ]] || fail "not installed: /usr/share/$file"
done
zcat "$share/man/man6/qvScreenSaver.6.gz" | grep -q '^\.TH QVSCREENSAVER 6' || fail "the man page does not read"

# The description holds the options of the command line's table: XScreenSaver's command and
# the frame-rate check box, which adds a switch the hack takes.
xml="$share/xscreensaver/config/qvscreensaver.xml"
grep -q '<screensaver name="qvScreenSaver"' "$xml" || fail "the description names another hack"
grep -q '<command arg="--root"/>' "$xml" || fail "the description has no --root command"
grep -q '<boolean id="showfps" _label="Show frame rate" arg-set="--fps"/>' "$xml" ||
  fail "the description has no frame-rate option"
grep -q '^ *<_description>' "$xml" || fail "the description has no text"
[[ $(grep -c '@' "$xml") -eq 0 ]] || fail "a placeholder is left in the description"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$xml" ||
  fail "the description is not well-formed XML"

# XScreenSaver refuses to launch hacks as root: then everything runs as nobody.
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
fi
# The package's hack by its bare name, as the README has users write it: XScreenSaver looks in
# its hack folder (here the unpacked one, on the PATH) and on the PATH.
command=$hack
search=$PATH
if [[ $deb -eq 1 ]]; then
  command=qvScreenSaver
  search="$work/root/usr/libexec/xscreensaver:$PATH"
fi
mkdir -p "$work/home"
cat >"$work/home/.xscreensaver" <<CONFIG
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	"qvScreenSaver" $command --root $fps \\n
CONFIG
[[ $(id -u) -eq 0 ]] && chown -R 65534:65534 "$work/home"

# The file that Debian's settings program opens for the hack (its name rule, on this system),
# seen with strace: it must be the one installed.
if command -v strace >/dev/null && command -v xscreensaver-settings >/dev/null; then
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" PATH="$search" GSETTINGS_BACKEND=memory \
    setsid timeout -s KILL 15 strace -f -qq -e trace=openat -o "$work/settings.trace" \
    "${as_user[@]}" xscreensaver-settings >"$work/settings.log" 2>&1 &
  settings=$!  # the leader of its own process group
  opened=
  for _ in $(seq 100); do
    opened=$(grep -o '"/usr/share/xscreensaver/config/[^"]*qv[^"]*"' "$work/settings.trace" 2>/dev/null | head -n1 || true)
    [[ -n $opened ]] && break
    sleep 0.1
  done
  kill -KILL -- "-$settings" 2>/dev/null || true
  wait "$settings" 2>/dev/null || true
  [[ $opened == "\"/usr/share/xscreensaver/config/$(basename "$xml")\"" ]] ||
    fail "xscreensaver-settings looks for ${opened:-nothing of ours}, not $(basename "$xml"): $(tail -3 "$work/settings.log")"
  echo "xscreensaver-settings reads $opened, the installed $(basename "$xml")"
fi

# XScreenSaver is somebody else's program: when it ends at its start, which it has done on a
# busy machine, it is started again (its log shown), up to three times.
start_xscreensaver() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" PATH="$search" \
    "${as_user[@]}" xscreensaver -no-splash -verbose >"$work/home/xscreensaver.log" 2>&1 &
  xss=$!
  # Up to 60 s: once, during a parallel build, it was not answering after 10.
  for _ in $(seq 600); do
    xss_command -time >/dev/null 2>&1 && return 0
    kill -0 "$xss" 2>/dev/null || break
    sleep 0.1
  done
  xss_command -time >/dev/null 2>&1
}
for attempt in 1 2 3; do
  start_xscreensaver && break
  state=$(kill -0 "$xss" 2>/dev/null && echo still running || echo it exited)
  [[ $attempt -eq 3 || $state == "still running" ]] && fail "xscreensaver did not start ($state)"
  # Its exit status is not ours: under set -e a bare wait would end this script with it.
  ended=0
  wait "$xss" 2>/dev/null || ended=$?
  echo "xscreensaver ended at its start (attempt $attempt, status $ended); its log:"
  tail -20 "$work/home/xscreensaver.log"
done

# The hack's process: the one whose program is the installed file.
hack_process() {
  local p
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/exe" 2>/dev/null)" == "$program" ]] && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}

xss_command -activate >/dev/null || fail "xscreensaver-command -activate"
hack_pid=
for _ in $(seq 100); do
  hack_pid=$(hack_process) && break
  sleep 0.1
done
[[ -n "$hack_pid" ]] || fail "XScreenSaver did not start the hack"
tr '\0' '\n' <"/proc/$hack_pid/environ" | grep -q '^XSCREENSAVER_WINDOW=' ||
  fail "the hack was not given XScreenSaver's window"

# XScreenSaver's window covers the screen: sprites on it mean the hack draws there.
sprites=0
for _ in $(seq 60); do
  sleep 0.25
  xwd -root -silent | convert xwd:- "$work/screen.png"
  sprites=$("$(dirname "$0")/sprite-pixels.sh" "$work/screen.png")
  [[ $sprites -gt 5000 ]] && break
done
[[ $sprites -gt 5000 ]] || fail "no sprites on the screen ($sprites pixels off the background)"
echo "sprites on XScreenSaver's window: $sprites pixels off the background"

if [[ "$fps" == --fps ]]; then
  # The overlay's white text in the bottom-left corner (where the hack's window starts at 0,0).
  size=$(convert "$work/screen.png" -format '%w %h' info:)
  height=${size#* }
  white=$(convert "$work/screen.png" -crop "240x90+0+$((height - 90))" -format %c histogram:info:- |
    awk -F'[(,)]' '$2 == 255 && $3 == 255 && $4 == 255 { s += $1 } END { print s + 0 }')
  [[ $white -gt 100 ]] || fail "no frame-rate text in the bottom-left corner ($white white pixels)"
  echo "frame-rate text: $white white pixels"
fi

xss_command -deactivate >/dev/null || fail "xscreensaver-command -deactivate"
for _ in $(seq 100); do
  [[ -d "/proc/$hack_pid" && "$(readlink "/proc/$hack_pid/exe" 2>/dev/null)" == "$program" ]] || break
  sleep 0.1
done
if [[ -d "/proc/$hack_pid" && "$(readlink "/proc/$hack_pid/exe" 2>/dev/null)" == "$program" ]]; then
  fail "the hack is still running after -deactivate"
fi
hack_pid=
echo "PASS: XScreenSaver ran the hack of the $([[ $deb -eq 1 ]] && echo .deb || echo install)${fps:+ with $fps} and ended it"
