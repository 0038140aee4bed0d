#!/usr/bin/env bash
# Saves pictures under docs/, taken on a virtual X display: the main window in each
# interface language as it first shows, and, driven as a person would drive it, the
# main window with a sample database open and an account selected and the password
# dialog in each of its forms, the export and import dialogs and the message an
# import ends with (scripts/screenshot_database.py).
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

# A sample database made with quillet-cli, opened with `quillet FILE.psw`.
shoot_database() {  # language index, resource set, picture prefix, then category/account pairs
  local language=$1 set=$2 prefix=$3 work db password='Sample-Pa55'
  shift 3
  work=$(mktemp -d)
  printf '[Normal]\nLanguageId=%s\n' "$language" > "$work/vexil.ini"
  db="$work/sample.psw"
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin new "$db"
  local category="" first_category="" first_account=""
  while [ $# -gt 0 ]; do
    if [ "$1" = "/" ]; then
      category=$2
      [ -n "$first_category" ] || first_category=$2
      printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin add-category "$db" "$category"
      shift 2
      continue
    fi
    [ -n "$first_account" ] || first_account=$1
    printf '%s\n%s\n' "$password" "demo-$RANDOM" |
      "$build/bin/quillet-cli" --password-stdin add-account "$db" "$category" "$1" --user "$2" \
        --url "$3" --ask-password
    shift 3
  done
  # A file to import: the first category again, one account changed, one new.
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin export "$db" "$work/import.txt" \
    --category "$first_category" >/dev/null 2>&1
  printf '\t%s\tnew-user\tnew-password\t\t\r\n\t%s\t\t\t\t\r\n' "$first_account" "$first_account 2" |
    iconv -f UTF-8 -t GB18030 >>"$work/import.txt"
  QUILLET_SETTINGS_DIR="$work" XDG_CONFIG_HOME="$work" QUILLET_EXE="$quillet" DB="$db" ROOT="$root" \
    IMPORT_FILE="$work/import.txt" \
    SET="$set" DB_PASSWORD="$password" CATEGORY="$first_category" ACCOUNT="$first_account" \
    OUT="$root/docs/$prefix" \
    timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
      set -euo pipefail
      export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=0
      "$QUILLET_EXE" "$DB" >/dev/null 2>&1 &
      pid=$!
      status=0
      /usr/bin/python3 "$ROOT/scripts/screenshot_database.py" || status=$?
      kill "$pid"
      exit "$status"' 2>&1 | { grep -vE "dbus-daemon|SpiRegistry" || true; }
  rm -rf "$work"
}

shoot 1 main-window-zh-hans
shoot 2 main-window-zh-hant
shoot 0 main-window-en
shoot_database 1 ChineseSimRes zh-hans \
  / 网站 邮箱 zhang.san@example.com https://mail.example.com 网上银行 6222-0000 https://bank.example.com \
    购物 zhangsan https://shop.example.com \
  / 工作 VPN zsan https://vpn.example.org 代码仓库 zsan https://git.example.org \
  / 家庭 路由器 admin http://192.168.1.1
shoot_database 0 EnglishRes en \
  / Web Mail ann@example.com https://mail.example.com "Online banking" 6222-0000 https://bank.example.com \
    Shopping ann https://shop.example.com \
  / Work VPN ann.lee https://vpn.example.org "Code hosting" ann.lee https://git.example.org \
  / Home Router admin http://192.168.1.1
