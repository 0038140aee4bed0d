#!/usr/bin/env bash
# End to end: quillet on a virtual X display with the accessibility bus on, read from
# another process over AT-SPI as a screen reader or a scraper would. The menu bar must
# be visible; the protected detail edits must give no text, refuse a new text, and
# (warnings on) answer each attempt with the intrusion warning.
#
# Usage: atspi_main_window.sh <quillet executable>
set -euo pipefail

quillet=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Simplified Chinese, warnings on; the rest as a first start leaves it.
printf '[Normal]\nLanguageId=1\nShowWarn=1\n' > "$work/vexil.ini"

export QUILLET_SETTINGS_DIR="$work"
export QUILLET_EXE="$quillet"
export QUILLET_PROBE="$here/atspi_probe.py"
timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- bash "$here/atspi_session.sh"
