#!/usr/bin/env bash
# End to end under a real Wayland compositor: `quillet FILE.psw` with Qt's Wayland
# platform.
#  1. weston's headless back end, a compositor with the text-input protocol and no
#     seat: in English and in Simplified Chinese the password dialog shows and the
#     program is still running some seconds later.
#  2. weston's X11 back end on Xvfb, a compositor with a seat: the password typed
#     with xdotool into weston's window reaches the dialog and the database opens
#     (the settings file names it among the recent files); the password never
#     appears in what the program sends to the compositor, whose input method is
#     offered an empty text.
# What the program tells the compositor is read from libwayland's own protocol log
# (WAYLAND_DEBUG=client): window titles, and the texts offered to the input method.
#
# Usage: wayland_password_dialog.sh <quillet> <quillet-cli>
# Exits 77 (skipped) when weston, its back ends or Qt's Wayland plugin are missing.
set -euo pipefail

quillet=$(realpath "$1")
cli=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

. "$here/display_test_support.sh"

backends=$(weston_backends)
[ -n "$backends" ] || skip "weston or its headless back end is missing (scripts/install-deps.sh)"
qt_wayland_present || skip "Qt's Wayland platform plugin is missing (qt6-wayland)"
export QT_QPA_PLATFORM=wayland

db="$work/vault.psw"
pw='Wayland-Sesame-42'
printf '%s\n' "$pw" | "$cli" --password-stdin new "$db" > /dev/null 2>&1 || fail "quillet-cli new failed"

stop() {  # stop PID: ends one program and waits for it
  kill "$1" 2> /dev/null || true
  wait "$1" 2> /dev/null || true
}

# start_quillet NAME LANGUAGE: quillet FILE with its own settings, its protocol log in
# $work/NAME.log.
start_quillet() {
  local name=$1
  export QUILLET_SETTINGS_DIR="$work/$name"
  mkdir -p "$QUILLET_SETTINGS_DIR"
  printf '[Normal]\nLanguageId=%s\nShowWarn=0\n' "$2" > "$QUILLET_SETTINGS_DIR/vexil.ini"
  WAYLAND_DEBUG=client "$quillet" "$db" > "$work/$name.log" 2>&1 &
  quillet_pid=$!
  pids+=("$quillet_pid")
}

# asked NAME: the program has shown a window whose title names the database, the
# password dialog (the main window names no file before one is open).
asked() { grep -a 'set_title("' "$work/$1.log" | grep -qF "$(basename "$db")"; }
running() { kill -0 "$quillet_pid" 2> /dev/null; }

# 1. No seat.
start_weston quillet-test "$work/weston-headless.log" --backend=headless-backend.so
for language in 0 1; do
  name="headless-$language"
  start_quillet "$name" "$language"
  wait_for 30 asked "$name" || {
    running || fail "$name: quillet ended before its password dialog showed: $(grep -av '^\[' "$work/$name.log" | tail -5)"
    fail "$name: no password dialog"
  }
  # The dialog stays up: the program must still run three seconds after it showed.
  if wait_for 3 bash -c "! kill -0 $quillet_pid 2> /dev/null"; then
    status=0
    wait "$quillet_pid" || status=$?
    fail "$name: quillet ended (status $status) while its password dialog showed: $(grep -av '^\[' "$work/$name.log" | tail -5)"
  fi
  stop "$quillet_pid"
  echo "no seat, language $language: the password dialog stayed up"
done
stop "$weston_pid"

# 2. A seat: weston in a window of a virtual X display, typed into with xdotool.
command -v Xvfb > /dev/null && command -v xdotool > /dev/null || skip "Xvfb or xdotool is missing"
[ -f "$backends/x11-backend.so" ] || skip "weston's X11 back end is missing"
start_xvfb
display=$DISPLAY
start_weston quillet-test "$work/weston-x11.log" --backend=x11-backend.so --width=1024 --height=768
unset DISPLAY  # quillet talks to weston alone
start_quillet typed 1
wait_for 30 asked typed || fail "typed: no password dialog: $(grep -av '^\[' "$work/typed.log" | tail -5)"
export DISPLAY=$display
window=$(xdotool search --sync --onlyvisible --class weston | head -n 1)
[ -n "$window" ] || fail "weston's window was not found"
xdotool windowfocus --sync "$window"
# weston gives the seat's keyboard to the dialog once its own window has the X focus
# and the dialog is on the screen: the program hears of it after it named the dialog.
dialog_has_keyboard() {
  awk -v file="$(basename "$db")" 'index($0, "set_title(\"") && index($0, file) { asked = 1 }
    asked && /wl_keyboard@[0-9]+\.enter\(/ { found = 1 } END { exit !found }' "$work/typed.log"
}
wait_for 30 dialog_has_keyboard || fail "typed: the password dialog never got the keyboard"
xdotool type --delay 30 --window "$window" "$pw"
xdotool key --window "$window" Return
unset DISPLAY
opened() { grep -q '^RecentFile1=' "$work/typed/vexil.ini"; }
wait_for 30 opened || {
  running || fail "typed: quillet ended: $(grep -av '^\[' "$work/typed.log" | tail -5)"
  fail "typed: the database did not open after the password was typed"
}
running || fail "typed: quillet ended after opening the database"
# The dialog's edit answered the compositor's input method, and with an empty text.
grep -aq 'set_surrounding_text(' "$work/typed.log" || fail "typed: the input method never asked the dialog's edit"
! grep -a 'set_surrounding_text(' "$work/typed.log" | grep -vqF 'set_surrounding_text("", 0, 0)' ||
  fail "typed: the input method was given a text: $(grep -a 'set_surrounding_text(' "$work/typed.log" | sort -u | head -3)"
! grep -qF "$pw" "$work/typed.log" || fail "the password went to the compositor: $(grep -F "$pw" "$work/typed.log" | head -3)"
echo "a seat: the password typed into the dialog opened the database, and stayed in the program"
stop "$quillet_pid"
