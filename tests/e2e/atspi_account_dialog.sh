#!/usr/bin/env bash
# End to end: the account dialog opened on an account of a database, read and set
# from another process over AT-SPI. Its user name and password edits must give
# nothing away, masked or in clear, and must keep their texts when set from outside.
#
# Usage: atspi_account_dialog.sh <quillet> <quillet-cli>
set -euo pipefail

quillet=$(realpath "$1")
cli=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Normal]\nLanguageId=1\nShowWarn=0\n' > "$work/vexil.ini"
db="$work/vault.psw"
pw='Open-Sesame-42'
printf '%s\n' "$pw" | "$cli" --password-stdin new "$db"
printf '%s\n' "$pw" | "$cli" --password-stdin add-category "$db" 工作
printf '%s\n%s\n' "$pw" 'Acc0unt-Pa55' |
  "$cli" --password-stdin add-account "$db" 工作 邮箱 --user zhang.san --ask-password

export QUILLET_SETTINGS_DIR="$work"
export QUILLET_EXE="$quillet"
export QUILLET_FILE="$db"
export QUILLET_PASSWORD="$pw"
export QUILLET_PROBE="$here/atspi_account_dialog_probe.py"
timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- bash "$here/atspi_session.sh"

# "确定" was pressed after the attempts: the file still holds the account's own texts.
shown=$(printf '%s\n' "$pw" | "$cli" --password-stdin show "$db" 工作 邮箱 --show-password)
grep -q 'zhang.san' <<< "$shown" || { echo "FAIL: the user name changed: $shown" >&2; exit 1; }
grep -q 'Acc0unt-Pa55' <<< "$shown" || { echo "FAIL: the password changed: $shown" >&2; exit 1; }
if grep -q 'intruder' <<< "$shown"; then echo "FAIL: set from outside: $shown" >&2; exit 1; fi
echo "ok: the file keeps the account's texts"
