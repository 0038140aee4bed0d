#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillet need.
# Only packages that are missing are installed, so a second run costs nothing.
# keepassxc is a test peer only: its command-line tool checks our KeePass XML and CSV
# against a real password keeper (about 9 MB to download, with Qt 5's base libraries).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-tools-dev qt6-l10n-tools libgl-dev
  libpugixml-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  openssl time xvfb xauth xdotool xclip imagemagick fonts-wqy-microhei strace
  dbus dbus-x11 at-spi2-core python3-pyatspi python3-gi
  libxml2-utils shared-mime-info desktop-file-utils libglib2.0-bin
  qt6-translations-l10n dpkg-dev appstream lintian man-db bsdextrautils
  ibus ibus-libpinyin
  libzxcvbn-dev
  libsodium-dev
  python3-nacl  # tests only: the independent reader of the second database format
  keepassxc
  python3-jieba  # build data only: its word frequencies become the Chinese word table
  clang-format
  libwayland-dev  # asks a Wayland compositor for its seats before Qt connects
  qt6-wayland  # the platform plugin of a Wayland session
  weston  # a real compositor for the tests under Wayland
  openbox  # a real window manager for the test of the window's place
  nlohmann-json3-dev  # the browser messages: crypto_box and JSON
  firefox-esr webext-keepassxc-browser nodejs  # the browser test: the real extension in Firefox (npm comes with nodejs)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
