#!/usr/bin/env bash
# End to end: an account's one-time code and extra fields in the window, read from
# another process over AT-SPI (atspi_one_time_code_probe.py). The code, the code's
# secret and a protected field's value are never readable; the seconds left are.
#
# Usage: atspi_one_time_code.sh <quillet> <quillet-cli>
set -euo pipefail

quillet=$(realpath "$1")
cli=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Normal]\nLanguageId=1\nShowWarn=0\n' > "$work/vexil.ini"
db="$work/vault.psw"
pw='Open-Sesame-42'
secret='KRUGKIDROVUWG2ZAMJZG653OEBTG66BA'
pin='Pin-0f-the-Vault'
printf '%s\n' "$pw" | "$cli" --password-stdin new "$db"
printf '%s\n' "$pw" | "$cli" --password-stdin add-category "$db" 工作
printf '%s\n%s\n%s\n' "$pw" "otpauth://totp/Mail:zhang?secret=$secret&issuer=Mail" "$pin" |
  "$cli" --password-stdin add-account "$db" 工作 邮箱 --user zhang.san --ask-otp --ask-field PIN \
    --field 客户号=C-1024

export QUILLET_SETTINGS_DIR="$work"
export QUILLET_EXE="$quillet"
export QUILLET_FILE="$db"
export QUILLET_PASSWORD="$pw"
export OTP_SECRET="$secret"
export PROTECTED_VALUE="$pin"
export QUILLET_PROBE="$here/atspi_one_time_code_probe.py"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- bash "$here/atspi_session.sh"
