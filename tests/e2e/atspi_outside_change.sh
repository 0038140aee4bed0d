#!/usr/bin/env bash
# End to end: `quillet FILE.psw` on a virtual X display, the password typed, then left
# alone while quillet-cli adds a category to the file; the tree shows it within 2 s
# with no input to the window, and the idle window then hardly wakes (see
# atspi_outside_change_probe.py).
#
# Usage: atspi_outside_change.sh <quillet> <quillet-cli>
set -euo pipefail

quillet=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Normal]\nLanguageId=1\nShowWarn=0\n' > "$work/vexil.ini"
db="$work/outside.psw"
pw='Open-Sesame-42'
export QUILLET_CLI=$(realpath "$2")
printf '%s\n' "$pw" | "$QUILLET_CLI" --password-stdin new "$db"
printf '%s\n' "$pw" | "$QUILLET_CLI" --password-stdin add-category "$db" 工作

export QUILLET_SETTINGS_DIR="$work"
export QUILLET_EXE="$quillet"
export QUILLET_FILE="$db"
export QUILLET_PASSWORD="$pw"
export QUILLET_PROBE="$here/atspi_outside_change_probe.py"
timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- bash "$here/atspi_session.sh"
