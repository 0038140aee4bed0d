#!/usr/bin/env bash
# Saves pictures under docs/, taken on a virtual X display: the main window in each
# interface language as it first shows, and, driven as a person would drive it, the
# main window with a sample database open and an account selected, the password
# dialog in each of its forms (scripts/screenshot_database.py), the search bar, the
# start-up options, the About box and the "显示" menu
# (scripts/screenshot_windows.py), the main window
# grown for a vendor panel page served on this machine, and the file encryption and
# MD5 tools, the first also in the middle of a 1 GiB job, with the question whether to
# stop it and the question whether to replace its target (scripts/screenshot_tools.py),
# the on-screen keyboard and the
# password generator (in scripts/screenshot_database.py), the "文件" and "编辑" menus
# with their shortcuts (scripts/screenshot_menus.py), and the password increment
# dialog, which no menu item opens, and the remark editor, drawn on their own, as are the
# browser's questions (connect, a site's first request, saving a login) and the list of
# browser connections. An account with a one-time code and extra fields is pictured
# in the panel and in the account dialog (scripts/screenshot_one_time_code.py).
# The sample database run also pictures the export and import dialogs, the question
# before a tab-separated export that would not read back, the report an import ends
# with, the password prompt asked again after a wrong password, the keyboard over the
# account dialog after the remark editor, the question about a weak new password and the
# window locked (scripts/screenshot_database.py). A conflict copy beside a database
# gives the offer to merge it, the merge's report and the offer to move the copy to the
# trash (scripts/screenshot_merge.py).
#
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
quillet="$build/bin/quillet"
[ -x "$quillet" ] || { echo "no $quillet: build first" >&2; exit 1; }
mkdir -p "$root/docs"
# Every run's settings live under one folder, gone when the script ends, also on failure.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP

shoot() {  # language index, picture name[, further "[Normal]" settings lines]
  local language=$1 name=$2 extra=${3:-} work
  work=$(mktemp -d -p "$scratch")
  printf '[Normal]\nLanguageId=%s\n%s' "$language" "$extra" > "$work/vexil.ini"
  QUILLET_SETTINGS_DIR="$work" QUILLET_EXE="$quillet" OUT="$root/docs/$name.png" \
    timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      set -euo pipefail
      export QT_QPA_PLATFORM=xcb
      "$QUILLET_EXE" >/dev/null 2>&1 &
      pid=$!
      trap "kill $pid 2>/dev/null || true" EXIT
      window=$(timeout 60 xdotool search --sync --onlyvisible --name "^Quillet " | head -n 1)
      sleep 2  # let the panels finish their pages
      import -window "$window" "$OUT"'
  rm -rf "$work"
  echo "docs/$name.png"
}

# Starts quillet with the arguments after the first two on a virtual display with an
# accessibility bus, runs the Python drivers scripts/<name> named in $2 one after the
# other beside it (the environment tells them what to do), and ends quillet; at most
# $1 seconds.
drive() {  # seconds, drivers, quillet's arguments...
  local seconds=$1 drivers=$2
  shift 2
  QUILLET_EXE="$quillet" ROOT="$root" DRIVERS="$drivers" \
    timeout "$seconds" xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
      set -euo pipefail
      export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=0
      "$QUILLET_EXE" "$@" >/dev/null 2>&1 &
      pid=$!
      trap "kill $pid 2>/dev/null || true" EXIT
      for driver in $DRIVERS; do
        timeout 200 /usr/bin/python3 "$ROOT/scripts/$driver"
      done' drive "$@" 2>&1 | { grep -vE "dbus-daemon|SpiRegistry" || true; }
}

# A sample database made with quillet-cli, opened with `quillet FILE.psw`.
shoot_database() {  # language index, resource set, picture prefix, search text, then category/account pairs
  local language=$1 set=$2 prefix=$3 find=$4 work db password='Sample-Pa55'
  shift 4
  work=$(mktemp -d -p "$scratch")
  # Recording on, so that the edits made on the way fill the edit history.
  printf '[Normal]\nLanguageId=%s\nHisRecord=1\n' "$language" > "$work/vexil.ini"
  db="$work/sample.psw"
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin new "$db" 2>/dev/null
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
  # A file to import: the first category again, one account changed, one new, and a
  # line whose password held a TAB, which the import refuses and its report names.
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin export "$db" "$work/import.txt" \
    --category "$first_category" >/dev/null 2>&1
  printf '\t%s\tnew-user\tnew-password\t\t\r\n\t%s\t\t\t\t\r\n\t%s\tme\tpa\tss\t\t\r\n' "$first_account" \
    "$first_account 2" "$first_account 3" | iconv -f UTF-8 -t GB18030 >>"$work/import.txt"
  # A remark with a line break in the last category: an export as tab-separated text asks first.
  printf '%s\n%s\n' "$password" "demo-$RANDOM" | "$build/bin/quillet-cli" --password-stdin add-account "$db" \
    "$category" notes --remark $'line 1\r\nline 2' --ask-password
  QUILLET_SETTINGS_DIR="$work" XDG_CONFIG_HOME="$work" SET="$set" DB_PASSWORD="$password" \
    CATEGORY="$first_category" ACCOUNT="$first_account" FIND="$find" IMPORT_FILE="$work/import.txt" \
    OUT="$root/docs/$prefix" drive 300 "screenshot_database.py screenshot_windows.py" "$db"
  rm -rf "$work"
}

# The "文件" and "编辑" menus with their shortcuts, the sample database open.
shoot_menus() {  # language index, resource set, picture prefix, category, account
  local language=$1 set=$2 prefix=$3 work db password='Sample-Pa55'
  work=$(mktemp -d -p "$scratch")
  printf '[Normal]\nLanguageId=%s\n' "$language" > "$work/vexil.ini"
  db="$work/sample.psw"
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin new "$db" 2>/dev/null
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin add-category "$db" "$4"
  printf '%s\n%s\n' "$password" "demo-$RANDOM" |
    "$build/bin/quillet-cli" --password-stdin add-account "$db" "$4" "$5" --user demo --ask-password
  QUILLET_SETTINGS_DIR="$work" XDG_CONFIG_HOME="$work" SET="$set" DB_PASSWORD="$password" \
    CATEGORY="$4" ACCOUNT="$5" OUT="$root/docs/$prefix" drive 120 screenshot_menus.py "$db"
  rm -rf "$work"
}

# A second-format account with a one-time code and extra fields: the panel with its
# code counting down, and the account dialog with the fields' table.
shoot_one_time_code() {  # language index, resource set, picture prefix, category, account, field names...
  local language=$1 set=$2 prefix=$3 work db password='Sample-Pa55'
  work=$(mktemp -d -p "$scratch")
  printf '[Normal]\nLanguageId=%s\n' "$language" > "$work/vexil.ini"
  db="$work/sample.psw"
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin new "$db" 2>/dev/null
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin add-category "$db" "$4"
  printf '%s\n%s\n%s\n%s\n' "$password" "demo-$RANDOM" \
    'otpauth://totp/Example:ann?secret=JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP&issuer=Example' '4071' |
    "$build/bin/quillet-cli" --password-stdin add-account "$db" "$4" "$5" --user demo --url https://mail.example.com \
      --ask-password --ask-otp --ask-field "$6" --field "$7=C-1024-77"
  QUILLET_SETTINGS_DIR="$work" XDG_CONFIG_HOME="$work" SET="$set" DB_PASSWORD="$password" \
    CATEGORY="$4" ACCOUNT="$5" OUT="$root/docs/$prefix" drive 120 screenshot_one_time_code.py "$db"
  rm -rf "$work"
}

# The two tool windows, driven on a 1 GiB file (sparse: it takes no disk space).
shoot_tools() {  # language index, resource set, picture prefix
  local language=$1 set=$2 prefix=$3 work
  work=$(mktemp -d -p "$scratch")
  printf '[Normal]\nLanguageId=%s\n' "$language" > "$work/vexil.ini"
  truncate -s 1G "$work/archive.tar"
  QUILLET_SETTINGS_DIR="$work" XDG_CONFIG_HOME="$work" SET="$set" PLAIN="$work/archive.tar" \
    CIPHER="$work/archive.tar.qlt" OUT="$root/docs/$prefix" \
    drive 300 screenshot_tools.py
  rm -rf "$work"
}

# The vendor's panel page, served on 127.0.0.1, asks for a larger panel and
# announces a newer version: the window grows and the help panel shows the notice.
shoot_vendor() {  # language index, panel page path, picture name
  local language=$1 page=$2 name=$3 site port server status=0
  site=$(mktemp -d)
  mkdir -p "$site$(dirname "$page")"
  cat > "$site$page" <<'HTML'
<html><head><meta charset="utf-8"></head>
<body myType="ad" lastVersion="20001" adWidth="560" adHeight="96" style="background:#FFF8E0; overflow:hidden">
<table width="100%" height="90"><tr><td align="center" style="color:#CC6600; font-size:16px">
Norvane &mdash; 密码管理 · Password keeping · 2.1</td></tr></table></body></html>
HTML
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  (cd "$site" && exec python3 -m http.server --bind 127.0.0.1 "$port") >/dev/null 2>&1 &
  server=$!
  # The page is asked for once the local page has completed: the server must be up.
  for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
    sleep 0.2
  done
  shoot "$language" "$name" "VendorHost=http://127.0.0.1:$port"$'\n' || status=$?
  kill "$server"
  rm -rf "$site"
  return "$status"
}

# The offer to move a first-format file to the second format, shown once the file is open.
shoot_upgrade_offer() {  # language index, resource set, picture prefix
  local language=$1 set=$2 prefix=$3 work password='Sample-Pa55'
  work=$(mktemp -d -p "$scratch")
  printf '[Normal]\nLanguageId=%s\n' "$language" > "$work/vexil.ini"
  printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin new --format 1 "$work/old.psw" 2>/dev/null
  QUILLET_SETTINGS_DIR="$work" XDG_CONFIG_HOME="$work" SET="$set" DB_PASSWORD="$password" \
    OUT="$root/docs/$prefix" drive 120 screenshot_upgrade.py "$work/old.psw"
  rm -rf "$work"
}

# A conflict copy beside the database, edited apart (an account added on each side, one
# changed on both): the offer to merge it, the report of the merge and the offer to
# move the copy to the trash.
shoot_merge() {  # language index, resource set, picture prefix, category, account, copy's account
  local language=$1 set=$2 prefix=$3 work db copy password='Sample-Pa55'
  work=$(mktemp -d -p "$scratch")
  printf '[Normal]\nLanguageId=%s\n' "$language" > "$work/vexil.ini"
  db="$work/sample.psw"
  copy="$work/sample.sync-conflict-20261217-101500-K7QXW2B.psw"
  cli() { printf '%s\n' "$password" | "$build/bin/quillet-cli" --password-stdin "$@"; }
  cli new "$db" 2>/dev/null
  cli add-category "$db" "$4"
  printf '%s\n%s\n' "$password" "demo-$RANDOM" |
    "$build/bin/quillet-cli" --password-stdin add-account "$db" "$4" "$5" --user demo --ask-password
  cp "$db" "$copy"
  printf '%s\n%s\n' "$password" "demo-$RANDOM" |
    "$build/bin/quillet-cli" --password-stdin add-account "$copy" "$4" "$6" --user demo --ask-password
  cli edit "$copy" "$4" "$5" --user laptop
  sleep 1
  cli edit "$db" "$4" "$5" --user desktop
  printf '%s\n%s\n' "$password" "demo-$RANDOM" |
    "$build/bin/quillet-cli" --password-stdin add-account "$db" "$4" "$5 2" --user demo --ask-password
  QUILLET_SETTINGS_DIR="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" SET="$set" DB_PASSWORD="$password" \
    COPY_NAME="$(basename "$copy")" OUT="$root/docs/$prefix" drive 120 screenshot_merge.py "$db"
  rm -rf "$work"
}

shoot_dialog() {  # resource set, dialog, picture name
  timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$build/bin/quillet_dialog_picture" "$build/bin" "$1" "$2" "$root/docs/$3.png" 2>/dev/null
  echo "docs/$3.png"
}

shoot 1 main-window-zh-hans
shoot 2 main-window-zh-hant
shoot 0 main-window-en
shoot_vendor 1 /ciphx/link/ad_sim.htm zh-hans-vendor-panel
shoot_vendor 0 /ciphx/link/ad_eng.htm en-vendor-panel
shoot_database 1 ChineseSimRes zh-hans 银行 \
  / 网站 邮箱 zhang.san@example.com https://mail.example.com 网上银行 6222-0000 https://bank.example.com \
    购物 zhangsan https://shop.example.com \
  / 工作 VPN zsan https://vpn.example.org 代码仓库 zsan https://git.example.org \
  / 家庭 路由器 admin http://192.168.1.1
shoot_database 0 EnglishRes en BANK \
  / Web Mail ann@example.com https://mail.example.com "Online banking" 6222-0000 https://bank.example.com \
    Shopping ann https://shop.example.com \
  / Work VPN ann.lee https://vpn.example.org "Code hosting" ann.lee https://git.example.org \
  / Home Router admin http://192.168.1.1
shoot_menus 1 ChineseSimRes zh-hans 网站 邮箱
shoot_menus 0 EnglishRes en Web Mail
shoot_one_time_code 1 ChineseSimRes zh-hans 网站 邮箱 PIN 客户号
shoot_one_time_code 0 EnglishRes en Web Mail PIN "Customer no."
shoot_tools 1 ChineseSimRes zh-hans
shoot_tools 0 EnglishRes en
shoot_upgrade_offer 1 ChineseSimRes zh-hans
shoot_upgrade_offer 0 EnglishRes en
shoot_merge 1 ChineseSimRes zh-hans 网站 邮箱 购物
shoot_merge 0 EnglishRes en Web Mail Shopping
shoot_dialog ChineseSimRes increment zh-hans-increment
shoot_dialog EnglishRes increment en-increment
shoot_dialog ChineseSimRes remark zh-hans-remark-editor
shoot_dialog EnglishRes remark en-remark-editor
for question in browser-connect browser-site browser-save browser-connections; do
  shoot_dialog ChineseSimRes "$question" "zh-hans-$question"
  shoot_dialog EnglishRes "$question" "en-$question"
done
