#!/usr/bin/env bash
# Saves pictures of the main window in each interface language under docs/, taken on
# a virtual X display as the window first shows.
#
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
quillet="$build/bin/quillet"
[ -x "$quillet" ] || { echo "no $quillet: build first" >&2; exit 1; }
mkdir -p "$root/docs"

shoot() {  # language index, picture name
  local language=$1 name=$2 work
  work=$(mktemp -d)
  printf '[Normal]\nLanguageId=%s\n' "$language" > "$work/vexil.ini"
  QUILLET_SETTINGS_DIR="$work" QUILLET_EXE="$quillet" OUT="$root/docs/$name.png" \
    timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      set -euo pipefail
      "$QUILLET_EXE" >/dev/null 2>&1 &
      pid=$!
      window=$(xdotool search --sync --onlyvisible --name "^Quillet " | head -n 1)
      sleep 1  # let the panels finish their pages
      import -window "$window" "$OUT"
      kill "$pid"'
  rm -rf "$work"
  echo "docs/$name.png"
}

shoot 1 main-window-zh-hans
shoot 2 main-window-zh-hant
shoot 0 main-window-en
