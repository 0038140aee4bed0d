#!/usr/bin/env bash
# End to end: `quillet FILE.psw` on a virtual X display. The password is typed with
# xdotool into the password dialog, an account is selected with the mouse, and
# another process checks over AT-SPI that the tree shows the names while none of
# the account's user name, password, URL or remark can be read or set.
#
# Usage: atspi_open_database.sh <quillet> <quillet-cli> <clipboard_text helper>
set -euo pipefail

quillet=$(realpath "$1")
cli=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Simplified Chinese, warnings off; the database made by quillet-cli.
printf '[Normal]\nLanguageId=1\nShowWarn=0\n' > "$work/vexil.ini"
db="$work/vault.psw"
pw='Open-Sesame-42'
on_db() {  # on_db STDIN COMMAND ARGS...: a quillet-cli command on the database
  local input=$1 command=$2
  shift 2
  printf '%s' "$input" | "$cli" --password-stdin "$command" "$db" "$@"
}
on_db "$pw"$'\n' new
on_db "$pw"$'\n' add-category 工作
on_db "$pw"$'\n' add-category 家
on_db "$pw"$'\n''Acc0unt-Pa55'$'\n' add-account 工作 邮箱 --user zhang.san \
  --url https://mail.example.com/login --remark '备注：秘密' --ask-password
on_db "$pw"$'\n' add-account 家 路由器 --user admin

export QUILLET_SETTINGS_DIR="$work"
export QUILLET_EXE="$quillet"
export QUILLET_FILE="$db"
export QUILLET_PASSWORD="$pw"
export QUILLET_CLIPBOARD="$(realpath "$3")"
export QUILLET_PROBE="${QUILLET_PROBE:-$here/atspi_open_probe.py}"  # or another probe of the open database
timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- bash "$here/atspi_session.sh"
