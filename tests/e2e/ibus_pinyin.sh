#!/usr/bin/env bash
# End to end: Chinese typed through a real input method goes into a protected edit,
# and the input method's questions raise no intrusion warning. On a virtual X display
# with a private D-Bus session, ibus-daemon runs the libpinyin engine; quillet, with
# warnings on and QT_IM_MODULE=ibus, asks for the password of a database whose
# password is "你好"; xdotool types "nihao" and a space into the (unmasked) protected
# password edit and presses Enter. The database must open (a wrong password shows
# "数据有误"), so the edit held "你好", and no "警告" window may show.
#
# Usage: ibus_pinyin.sh <quillet> <quillet-cli>
#        ibus_pinyin.sh --inside   (run by the script itself within the session)
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${1:-}" != --inside ]; then
  quillet=$(realpath "$1")
  cli=$(realpath "$2")
  for tool in ibus-daemon ibus xdotool xvfb-run dbus-run-session; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  [ -f /usr/share/ibus/component/libpinyin.xml ] || fail "the libpinyin engine is missing (ibus-libpinyin)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  trap 'exit 1' INT TERM HUP
  printf '[Normal]\nLanguageId=1\nShowWarn=1\n' > "$work/vexil.ini"
  printf '你好\n' | "$cli" --password-stdin new "$work/vault.psw" > /dev/null
  printf '你好\n' | "$cli" --password-stdin add-category "$work/vault.psw" 工作 > /dev/null
  export WORK="$work" QUILLET_EXE="$quillet"
  exec timeout -k 5 75 xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash "$0" --inside
fi

# Inside the session: nothing of the caller's desktop, and everything ended on exit.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
export QUILLET_SETTINGS_DIR="$WORK" QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus
unset XMODIFIERS GTK_IM_MODULE QT_LINUX_ACCESSIBILITY_ALWAYS_ON
mkdir -p "$HOME"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  ibus exit > /dev/null 2>&1 || true
}
trap cleanup EXIT

# The daemon with an in-memory configuration, no panel, and the engine for everyone.
ibus-daemon --replace --panel=disable --emoji-extension=disable --config=/usr/libexec/ibus-memconf \
  > "$WORK/ibus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do ibus engine > /dev/null 2>&1 && break; sleep 0.1; done
ibus engine libpinyin > /dev/null 2>&1 || true
[ "$(ibus engine 2>/dev/null)" = libpinyin ] || fail "ibus did not take the libpinyin engine: $(cat "$WORK/ibus.log")"

"$QUILLET_EXE" "$WORK/vault.psw" > "$WORK/quillet.log" 2>&1 &
pids+=($!)
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^请输入文件“vault.psw”的密码$' | head -n 1) ||
  fail "no password dialog: $(cat "$WORK/quillet.log")"
xdotool windowfocus --sync "$dialog"
sleep 1  # let the input context reach the daemon

# warned: a "警告" window is up
warned() { xdotool search --onlyvisible --name '^警告$' > /dev/null 2>&1; }

# IBus hands the keys of a hidden-text (masked) field straight through, as it does for
# every password field, so the edit is made clear first: "隐藏" follows it in the tab
# order.
xdotool key --delay 100 Tab space shift+Tab
sleep 0.5
xdotool type --delay 80 nihao
xdotool key --delay 80 space
sleep 0.5
warned && fail "typing through the input method raised the intrusion warning"
xdotool key Return

# The dialog goes away and the database opens: no "数据有误", no warning.
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^请输入文件“vault.psw”的密码$' > /dev/null 2>&1 || break
  sleep 0.1
done
sleep 1
warned && fail "the intrusion warning showed"
xdotool search --onlyvisible --name '^请输入文件“vault.psw”的密码$' > /dev/null 2>&1 &&
  fail "the password dialog is still open: the input method's text did not go in"
if box=$(xdotool search --onlyvisible --name '^Quillet$' 2>/dev/null | head -n 1) && [ -n "$box" ]; then
  fail "a message box came up instead of the database: the edit did not hold 你好"
fi
echo "typed nihao and a space through ibus-libpinyin: the database opened with 你好; no warning"
echo ok
