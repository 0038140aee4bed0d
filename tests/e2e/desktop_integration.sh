#!/usr/bin/env bash
# End to end: quillet installed with `cmake --install` into a private prefix is what
# a file manager offers for "*.psw" files, and opening such a file the way a file
# manager does (`gio open`) starts quillet on it, asking for its password.
#
# Usage: desktop_integration.sh <build dir>
set -euo pipefail

build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT  # replaced below once something runs
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

fail() { echo "FAIL: $*" >&2; exit 1; }

desktop="$prefix/share/applications/quillet.desktop"
desktop-file-validate "$desktop" || fail "quillet.desktop does not validate"
xmllint --noout "$prefix/share/mime/packages/quillet.xml" || fail "the MIME package is not well-formed"

# Only the private prefix and the system's own data; no user configuration.
export XDG_DATA_DIRS="$prefix/share:/usr/share"
export XDG_DATA_HOME="$work/home-data" XDG_CONFIG_HOME="$work/home-config"
export PATH="$prefix/bin:$PATH"
db="$work/vault.psw"
head -c 4096 /dev/urandom > "$db"  # a database is encrypted from its first byte

type=$(gio info -a standard::content-type "$db" | sed -n 's/^ *standard::content-type: //p')
[ "$type" = application/x-quillet-database ] || fail "a .psw file is taken for $type"
# grep reads to the end (no -q): under pipefail, gio killed by a closed pipe would fail the check.
gio mime application/x-quillet-database | grep "Default application.*quillet.desktop" >/dev/null ||
  fail "quillet is not the default application for databases"

# Opened as a file manager opens it: the password dialog of quillet comes up.
mkdir -p "$work/settings"
printf '[Normal]\nLanguageId=1\n' > "$work/settings/vexil.ini"
export QUILLET_SETTINGS_DIR="$work/settings" DB="$db"
# gio starts quillet detached from this script: what it started on this test's own
# database is ended when the test ends, also when it fails.
end_started() {
  local pid
  for pid in $(pgrep -f -- "$db" || true); do kill "$pid" 2>/dev/null || true; done
}
trap 'end_started; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  export QT_QPA_PLATFORM=xcb  # whatever the caller has; the window must be on this display
  gio open "$DB"
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "^请输入文件“.*”的密码$" | head -n 1)
  pid=$(xdotool getwindowpid "$window")
  tr "\0" " " < /proc/$pid/cmdline | grep -F -- "$DB" >/dev/null || { echo "FAIL: quillet was not given the file" >&2; exit 1; }
  kill "$pid"'
echo ok
