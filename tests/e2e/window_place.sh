#!/usr/bin/env bash
# End to end: the main window comes back where it was left. quillet starts under a
# real window manager (openbox on Xvfb) with a kept place, and is closed and started
# again three times; the window's frame and client area, read by xwininfo from
# outside, stay where the first start put them, and the client area is at the kept
# place. Under weston (when installed), where the compositor places windows and tells
# the program nothing of where, the kept size comes back at each start and the kept
# position stays as it was.
#
# Usage: window_place.sh <quillet>
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xwininfo or xprop is missing.
set -euo pipefail

quillet=$(realpath "$1")

here=$(cd "$(dirname "$0")" && pwd)
. "$here/display_test_support.sh"
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done

export QT_QPA_PLATFORM=xcb HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -m 0700 "$HOME" "$XDG_CONFIG_HOME"
export QUILLET_SETTINGS_DIR="$work/settings"
mkdir "$QUILLET_SETTINGS_DIR"
ini="$QUILLET_SETTINGS_DIR/vexil.ini"
# English; the place a person left the window at: its top-left corner and size.
printf '[Normal]\nLanguageId=0\nShowWarn=0\nMainWndX=100\nMainWndY=100\nMainWndW=760\nMainWndH=520\nMainWndMax=0\n' > "$ini"

setting() { sed -n "s/^$1=//p" "$ini"; }

start_xvfb
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; }
wait_for 20 wm_ready || fail "openbox did not start: $(cat "$work/openbox.log")"

title_pattern='^Quillet'
window=""
# run: starts quillet and waits for its main window ($window) to settle in its place
# (the window may be made anew while the program starts, so it is looked for again
# until one stays).
run() {
  "$quillet" > "$work/quillet.log" 2>&1 &
  quillet_pid=$!
  pids+=("$quillet_pid")
  located() {
    window=$(xdotool search --onlyvisible --pid "$quillet_pid" --name "$title_pattern" 2> /dev/null | tail -n 1)
    [ -n "$window" ] && settled
  }
  wait_for 30 located && return 0
  kill -0 "$quillet_pid" 2> /dev/null || {
    local status=0
    wait "$quillet_pid" || status=$?
    fail "quillet ended with status $status before its main window settled: $(cat "$work/quillet.log")"
  }
  fail "no main window settled: $(cat "$work/quillet.log")"
}
# close: ends quillet as a person does (Escape in the main window), and waits for it.
close() {
  focused() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$window" ]; }
  xdotool windowactivate "$window" 2> /dev/null || true
  wait_for 10 focused || fail "the main window did not get the focus"
  xdotool key Escape
  local status=0
  timeout 20 tail --pid="$quillet_pid" -f /dev/null || fail "quillet did not end on Escape"
  wait "$quillet_pid" || status=$?
  [ "$status" -eq 0 ] || fail "quillet ended with status $status: $(cat "$work/quillet.log")"
}
# client: the client area's place on the screen, "X Y W H"; frame: the frame's, from
# the client's and the frame extents the window manager announces on it.
client() {
  xwininfo -id "$window" 2> /dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
frame() {
  local x y w h left right top bottom
  read -r x y w h <<< "$(client)"
  read -r left right top bottom <<< "$(xprop -id "$window" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.* = //p' | tr -d ,)"
  [ -n "$bottom" ] || return 1
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
# settled: the window manager has framed the window and the place no longer changes.
settled() {
  local a b
  a="$(client) $(frame)" || return 1
  [ "$(client)" != "   " ] || return 1
  sleep 0.2
  b="$(client) $(frame)"
  [ "$a" = "$b" ] && [ "$(client)" != "$(frame)" ]
}

run
first_client=$(client)
first_frame=$(frame)
# The kept place is the client area's, below the frame.
[ "$first_client" = "100 100 760 520" ] || fail "kept at 100,100 760x520, the window came up at $first_client"
close
for restart in 1 2 3; do
  [ "$(setting MainWndX) $(setting MainWndY)" = "100 100" ] ||
    fail "restart $restart: kept place became $(setting MainWndX),$(setting MainWndY)"
  run
  [ "$(client)" = "$first_client" ] && [ "$(frame)" = "$first_frame" ] ||
    fail "restart $restart: window at client $(client), frame $(frame); first at client $first_client, frame $first_frame"
  close
done
echo "openbox: three restarts left the window at frame $first_frame, client $first_client"

# Under weston, on a virtual X display of its own with a seat xdotool types into.
# Where the window goes is the compositor's choice and unknown to the program: the
# kept size comes back at each start, and the kept position is left as it was.
if [ -z "$(weston_backends)" ]; then
  echo "SKIPPED (weston): weston is not installed (scripts/install-deps.sh)" >&2
  exit 0
fi
if ! qt_wayland_present; then
  echo "SKIPPED (weston): Qt's Wayland platform plugin is missing (qt6-wayland)" >&2
  exit 0
fi
start_weston quillet-place "$work/weston.log" --backend=x11-backend.so --width=1024 --height=768
weston_window=$(timeout 20 xdotool search --sync --onlyvisible --class weston | head -n 1)
[ -n "$weston_window" ] || fail "weston's window was not found"
printf '[Normal]\nLanguageId=0\nShowWarn=0\nMainWndX=100\nMainWndY=100\nMainWndW=760\nMainWndH=520\nMainWndMax=0\n' > "$ini"
# The size the program gives its main window, as it tells the compositor: the last
# window geometry it sends before it ends.
sizes=()
for start in 1 2 3 4; do
  QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$quillet" > "$work/wayland.log" 2>&1 &
  quillet_pid=$!
  pids+=("$quillet_pid")
  has_keyboard() { grep -aq 'wl_keyboard@[0-9]*\.enter(' "$work/wayland.log"; }
  xdotool windowactivate "$weston_window" 2> /dev/null || true
  wait_for 30 has_keyboard || fail "weston, start $start: the main window never got the keyboard"
  xdotool key --window "$weston_window" Escape
  timeout 20 tail --pid="$quillet_pid" -f /dev/null || fail "weston, start $start: quillet did not end on Escape"
  wait "$quillet_pid" || fail "weston, start $start: quillet failed: $(grep -av '^\[' "$work/wayland.log" | tail -5)"
  sizes+=("$(grep -ao 'set_window_geometry([^)]*)' "$work/wayland.log" | tail -n 1)")
  [ "$(setting MainWndX) $(setting MainWndY) $(setting MainWndW) $(setting MainWndH)" = "100 100 760 520" ] ||
    fail "weston, start $start: the kept place became $(grep '^MainWnd' "$ini" | tr '\n' ' ')"
done
[ -n "${sizes[0]}" ] && [ "$(printf '%s\n' "${sizes[@]}" | sort -u | wc -l)" -eq 1 ] ||
  fail "weston: the window's size changed from start to start: ${sizes[*]}"
echo "weston: four starts kept 760x520 and the X11 position; the window told the compositor ${sizes[0]}"
