#!/usr/bin/env bash
# The Debian package as a person installs it: built from the build tree with CPack,
# unpacked with dpkg-deb into a temporary root, checked for its files, its control
# data and lintian's verdict; then the unpacked programs are run. quillet-cli works on
# a database; quillet, started with a home and configuration folder of its own, takes
# its resource sets from the unpacked share folder, and the language chosen in its menu
# lands in that configuration folder and nowhere else. The manual page and the bash
# completion are checked against the commands and options quillet-cli itself lists.
#
# Usage: package_test.sh <build dir>
set -euo pipefail

build=$(realpath "$1")
work=$(mktemp -d)
gui_pid=""
cleanup() {
  [ -n "$gui_pid" ] && kill -- -"$gui_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package, made in the temporary folder so that a `make package` beside it is
# not disturbed.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$work"/out/quillet_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quillet_<version>_amd64.deb: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "quillet_${version}_amd64.deb" ] || fail "package named $(basename "$deb")"

# Control data: the library dependencies come from dpkg-shlibdeps.
[ "$(dpkg-deb -f "$deb" Package)" = quillet ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6network6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
expected="/usr/bin/quillet
/usr/bin/quillet-cli
/usr/bin/quillet-proxy
/usr/lib/quillet/libquillet_network.so
/usr/share/applications/quillet.desktop
/usr/share/bash-completion/completions/quillet-cli
/usr/share/doc/quillet/changelog.gz
/usr/share/doc/quillet/copyright
/usr/share/icons/hicolor/16x16/apps/quillet.png
/usr/share/icons/hicolor/256x256/apps/quillet.png
/usr/share/icons/hicolor/32x32/apps/quillet.png
/usr/share/icons/hicolor/48x48/apps/quillet.png
/usr/share/man/man1/quillet-cli.1.gz
/usr/share/man/man1/quillet.1.gz
/usr/share/metainfo/io.github.quillet.Quillet.metainfo.xml
/usr/share/mime/packages/quillet.xml
/usr/share/quillet/ChineseSimRes.rcc
/usr/share/quillet/ChineseTraRes.rcc
/usr/share/quillet/EnglishRes.rcc"
actual=$(cd "$root" && find . -type f -o -type l | sed 's/^\.//' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "files in the package differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
for size in 16 32 48 256; do
  identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/quillet.png" |
    grep -qx "${size}x${size}" || fail "the ${size}x${size} icon has another size"
done
desktop-file-validate --no-hints "$root/usr/share/applications/quillet.desktop" || fail "the desktop file does not validate"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/io.github.quillet.Quillet.metainfo.xml" \
  > "$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "the AppStream file does not validate"; }

# lintian: no errors (warnings are printed for the reader).
lintian --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || true
grep '^W: ' "$work/lintian.log" >&2 || true
if grep -q '^E: ' "$work/lintian.log"; then
  grep '^E: ' "$work/lintian.log" >&2
  fail "lintian reports errors"
fi

# quillet-cli from the unpacked tree, on a database of the temporary folder.
cli="$root/usr/bin/quillet-cli"
db="$work/vault.psw"
printf 'Pa55-word\n' | "$cli" --password-stdin new "$db"
printf 'Pa55-word\n' | "$cli" --password-stdin add-category "$db" Mail
printf 'Pa55-word\n' | "$cli" --password-stdin add-category "$db" "邮箱"
[ "$(printf 'Pa55-word\n' | "$cli" --password-stdin ls "$db")" = "Mail
邮箱" ] || fail "ls does not list the categories"
status=0
printf 'wrong\n' | "$cli" --password-stdin ls "$db" 2>/dev/null || status=$?
[ $status -eq 1 ] || fail "a wrong password gives status $status"

# Every command and option quillet-cli lists is in its manual page and its completion.
commands=$("$cli" --help | sed -n '/^Subcommands:/,$p' | sed -n 's/^  \([a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || fail "no commands in quillet-cli --help"
manual=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/quillet-cli.1.gz" 2>/dev/null | col -b)
complete_words() {  # the completion's answer to the words given, the last being the one typed
  bash -c 'source "$1"; shift; COMP_WORDS=(quillet-cli "$@"); COMP_CWORD=$#; _quillet_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/usr/share/bash-completion/completions/quillet-cli" "$@"
}
completed_commands=$(complete_words "")
for command in $commands; do
  grep -qE "^ +$command( |$)" <<< "$manual" || fail "the manual page lacks the command $command"
  grep -qx -- "$command" <<< "$completed_commands" || fail "completion lacks the command $command"
  options=$("$cli" "$command" --help | sed -n '/^Options:/,/^$/p' | grep -oE -- '--[a-z0-9-]+' | sort -u)
  completed_options=$(complete_words "$command" --)
  for option in $options; do
    [ "$option" = --help ] && continue
    grep -qF -- "$option" <<< "$manual" || fail "the manual page lacks $option of $command"
    grep -qx -- "$option" <<< "$completed_options" || fail "completion lacks $option of $command"
  done
done
grep -qF -- "--password-stdin" <<< "$manual" || fail "the manual page lacks --password-stdin"
for word in "EXIT STATUS" "PASSWORDS"; do
  grep -q "^$word" <<< "$manual" || fail "the manual page lacks its $word section"
done
# File names where files go: database files for a database, any file for the tools.
mkdir "$work/files" && touch "$work/files/a.psw" "$work/files/b.txt"
[ "$(cd "$work/files" && complete_words ls "" | sort | tr '\n' ' ')" = "a.psw " ] || fail "ls completes other files"
[ "$(cd "$work/files" && complete_words md5 "" | sort | tr '\n' ' ')" = "a.psw b.txt " ] || fail "md5 file completion"
[ -z "$(cd "$work/files" && complete_words ls a.psw "")" ] || fail "a category is completed as a file"
[ -z "$(cd "$work/files" && complete_words add-account a.psw Mail Work --user "")" ] || fail "an option value completed"
# The formats, where a format goes.
[ "$(complete_words export a.psw out --format "" | tr '\n' ' ')" = "tsv xml keepass-xml csv " ] || fail "export --format values"
[ "$(complete_words import a.psw in --format c | tr '\n' ' ')" = "csv " ] || fail "import --format values"
[[ $(dpkg-deb -f "$deb" Recommends) == *bash-completion* ]] || fail "the package does not recommend bash-completion"
[[ $(dpkg-deb -f "$deb" Recommends) == *qt6-wayland* ]] || fail "the package does not recommend Qt's Wayland plugin"

# quillet from the unpacked tree, on a display of its own, with nothing of the user's.
# (The offscreen platform takes no input from outside, so a virtual X display it is.)
home="$work/home"
config="$work/config"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$config"
unset QUILLET_SETTINGS_DIR
export QT_LOGGING_RULES="quillet.resources.info=true"
export QUILLET_EXE="$root/usr/bin/quillet" LOG="$work/quillet.log"
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  export QT_QPA_PLATFORM=xcb
  # A Chinese system, so that the English item of the menu is there to choose.
  env -u LC_ALL -u LC_MESSAGES LANG=zh_CN.UTF-8 setsid "$QUILLET_EXE" > "$LOG" 2>&1 &
  pid=$!
  trap "kill -- -$pid 2>/dev/null || true" EXIT
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quillet " | head -n 1)
  xdotool windowfocus --sync "$window"
  # The first popup of the menu bar, then two to the right ("编辑" is disabled and
  # skipped) to "显示", and its item "&English". Quillet stores the choice and
  # starts again in English.
  xdotool mousemove --window "$window" 6 9 click 1
  sleep 0.3
  xdotool key --delay 200 Right Right e
  for _ in $(seq 100); do
    grep -q "EnglishRes" "$LOG" && break
    sleep 0.1
  done' || true
settings="$config/quillet/vexil.ini"
[ -f "$settings" ] || { cat "$work/quillet.log" >&2; fail "no settings file in the configuration folder"; }
grep -qx 'LanguageId=0' "$settings" || { cat "$work/quillet.log" "$settings" >&2; fail "the language switch was not stored"; }
[ "$(stat -c %a "$config/quillet")" = 700 ] || fail "the settings folder is not the owner's alone"
[ "$(stat -c %a "$settings")" = 600 ] || fail "the settings file is not the owner's alone"
for set in ChineseSimRes EnglishRes; do
  grep -qF "resource set \"$set\" loaded from \"$root/usr/share/quillet/$set.rcc\"" "$work/quillet.log" ||
    { cat "$work/quillet.log" >&2; fail "quillet did not take $set from the unpacked share folder"; }
done
strays=$(find "$work" -name 'vexil.ini*' -not -path "$settings")
[ -z "$strays" ] || fail "settings written elsewhere: $strays"
echo ok
