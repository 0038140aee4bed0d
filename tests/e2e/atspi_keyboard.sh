#!/usr/bin/env bash
# End to end, by keyboard alone: `quillet FILE.psw` on a virtual X display, the
# password typed, then Ctrl+F, a search text, Enter, Ctrl+C; another process reads the
# clipboard with xclip (the password, marked secret for clipboard managers); Esc in
# the search bar hides it, and Ctrl+Q ends the program.
#
# Usage: atspi_keyboard.sh <quillet> <quillet-cli>
set -euo pipefail

quillet=$(realpath "$1")
cli=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
command -v xclip > /dev/null || { echo "FAIL: xclip is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Normal]\nLanguageId=1\nShowWarn=0\n' > "$work/vexil.ini"
db="$work/keys.psw"
pw='Open-Sesame-42'
on_db() {  # on_db STDIN COMMAND ARGS...: a quillet-cli command on the database
  local input=$1 command=$2
  shift 2
  printf '%s' "$input" | "$cli" --password-stdin "$command" "$db" "$@"
}
on_db "$pw"$'\n' new
on_db "$pw"$'\n' add-category 工作
on_db "$pw"$'\n' add-account 工作 路由器 --user admin
on_db "$pw"$'\n''Acc0unt-Pa55'$'\n' add-account 工作 邮箱 --user zhang.san --ask-password

export QUILLET_SETTINGS_DIR="$work"
export QUILLET_EXE="$quillet"
export QUILLET_FILE="$db"
export QUILLET_PASSWORD="$pw"
export QUILLET_PROBE="$here/atspi_keyboard_probe.py"
timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- bash "$here/atspi_session.sh"
