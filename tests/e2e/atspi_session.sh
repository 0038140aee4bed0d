#!/usr/bin/env bash
# Runs inside a private X display and D-Bus session (see atspi_main_window.sh): starts
# quillet with accessibility on, runs the probe against it, and ends it.
set -euo pipefail

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_QPA_PLATFORM=xcb
export NO_AT_BRIDGE=0
# QUILLET_FILE, when set, is named on the command line.
"$QUILLET_EXE" ${QUILLET_FILE:+"$QUILLET_FILE"} > "$QUILLET_SETTINGS_DIR/quillet.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
status=0
timeout 150 /usr/bin/python3 "$QUILLET_PROBE" || status=$?
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
  echo "--- quillet's output:" >&2
  cat "$QUILLET_SETTINGS_DIR/quillet.log" >&2
fi
exit "$status"
