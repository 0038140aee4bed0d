#!/usr/bin/env bash
# End to end with the real browser extension: Debian's webext-keepassxc-browser in
# headless Firefox ESR, driven by puppeteer-core (tests/e2e/browser), talks through
# quillet-proxy to the window under Xvfb. Skips (exit 77) when the packages are
# missing, saying which.
#
# Usage: browser_extension.sh <quillet> <quillet-cli> <node_modules folder's parent>
set -euo pipefail

quillet=$(realpath "$1")
cli=$(realpath "$2")
modules=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

missing=()
[ -x /usr/bin/firefox-esr ] || missing+=(firefox-esr)
[ -f /usr/share/webext/keepassxc-browser/manifest.json ] || missing+=(webext-keepassxc-browser)
command -v node > /dev/null || missing+=(nodejs)
command -v xvfb-run > /dev/null || missing+=(xvfb)
command -v xdotool > /dev/null || missing+=(xdotool)
[ -d "$modules/node_modules/puppeteer-core" ] || missing+=("puppeteer-core (npm ci in $modules)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the browser test needs: ${missing[*]} (scripts/install-deps.sh)" >&2
  exit 77
fi

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/home" "$work/config" "$work/runtime" "$work/settings"
chmod 0700 "$work/runtime"
printf '[Normal]\nLanguageId=1\nShowWarn=0\n' > "$work/settings/vexil.ini"

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export QUILLET_SETTINGS_DIR="$work/settings" WORK="$work" FORMAT2_READER="$here/../cli/format2_reader.py"
export QUILLET_EXE="$quillet" QUILLET_CLI="$cli" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
export NODE_PATH="$modules/node_modules" MOZ_CRASHREPORTER_DISABLE=1
cp "$here/browser/extension_test.mjs" "$modules/"
# xvfb-run ends the display and the programs on it; timeout ends the test if it hangs.
timeout -k 10 170 xvfb-run -a -s "-screen 0 1280x1024x24" node "$modules/extension_test.mjs"
