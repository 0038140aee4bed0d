#!/usr/bin/env bash
# End to end: what a screen reader reads of the main window with a database open: the
# tree's name and rows, the buttons, labels and menus, and nothing of the secrets
# (atspi_names_probe.py).
#
# Usage: atspi_names.sh <quillet> <quillet-cli>
set -euo pipefail

quillet=$(realpath "$1")
cli=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Normal]\nLanguageId=1\nShowWarn=0\n' > "$work/vexil.ini"
db="$work/vault.psw"
pw='Open-Sesame-42'
on_db() {  # on_db STDIN COMMAND ARGS...: a quillet-cli command on the database
  local input=$1 command=$2
  shift 2
  printf '%s' "$input" | "$cli" --password-stdin "$command" "$db" "$@"
}
on_db "$pw"$'\n' new 2>/dev/null
on_db "$pw"$'\n' add-category 工作
on_db "$pw"$'\n' add-category 家
on_db "$pw"$'\n''Acc0unt-Pa55'$'\n' add-account 工作 邮箱 --user zhang.san \
  --url https://mail.example.com/login --remark '备注：秘密' --ask-password

export QUILLET_SETTINGS_DIR="$work"
export QUILLET_EXE="$quillet"
export QUILLET_FILE="$db"
export QUILLET_PASSWORD="$pw"
export QUILLET_PROBE="$here/atspi_names_probe.py"
timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- bash "$here/atspi_session.sh"
