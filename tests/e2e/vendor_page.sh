#!/usr/bin/env bash
# End to end: a hostile vendor page on 127.0.0.1 against the real window on a virtual
# X display (see vendor_page_probe.py for what is checked).
#
# Usage: vendor_page.sh <quillet>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'body { color: red }\n' > "$work/canary.css"
mkfifo "$work/pipe.png"
# The desktop's opener, as the window finds it on its PATH: notes what it is given.
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/opened.log"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

export QUILLET_EXE=$(realpath "$1") WORK="$work" LC_ALL=C.UTF-8
status=0
timeout 150 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- /usr/bin/python3 "$here/vendor_page_probe.py" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- quillet's output:" >&2
  cat "$work/quillet.log" >&2 || true
fi
exit "$status"
