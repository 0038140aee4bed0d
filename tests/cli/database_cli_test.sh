#!/usr/bin/env bash
# Runs quillet-cli's database commands on a real file: create, add, list, show, edit,
# move, find, delete, change the password; wrong passwords and refused texts.
# Usage: database_cli_test.sh QUILLET_CLI
set -u

CLI=${1:?usage: database_cli_test.sh QUILLET_CLI}
. "$(dirname "$0")/cli_test_support.sh"
DB="$WORK/vault.psw"
PW='Db-Pa55-secret'

# q INPUT ARGS...: runs quillet-cli with --password-stdin, INPUT on standard input;
# leaves OUT, ERR and STATUS.
q() {
  run_cli "$@"
  # No secret typed in this script may ever show up in what the program writes,
  # except the account password that `show --show-password` is asked for.
  local secret
  for secret in "$PW" 'N3w-Pa55' 'wrong-one'; do
    if grep -qF -- "$secret" "$WORK/out" "$WORK/err"; then fail "a password appears in the output of: $*"; fi
  done
}

# The file does not change across the commands that follow a snapshot.
snapshot() { cp "$DB" "$WORK/snapshot"; }
unchanged() { cmp -s "$DB" "$WORK/snapshot" || fail "${FUNCNAME[1]}:${BASH_LINENO[0]}: the file was written"; }

test_create() {
  q "$PW"$'\n' new --format 1 "$DB"
  expect 0 ""
  [ "$(stat -c %a "$DB")" = 600 ] || fail "a new database is not private: $(stat -c %a "$DB")"
  snapshot
  q "$PW"$'\n' new --format 1 "$DB"
  expect 1
  expect_err "already exists"
  unchanged
  q "$PW"$'\n' ls "$DB"
  expect 0 ""
}

test_add_and_list() {
  q "$PW"$'\n' add-category "$DB" Web
  expect 0 ""
  q "$PW"$'\n' add-category "$DB" 银行
  expect 0
  q "$PW"$'\n' add-category "$DB" Empty
  expect 0
  q "$PW"$'\n''mail-secret'$'\n' add-account "$DB" Web Mail --user ann@example.org \
    --url https://MAIL.example.org --remark $'first line\nsecond line' --ask-password
  expect 0 ""
  q "$PW"$'\n' add-account "$DB" Web Shop --remark 'buy apples'
  expect 0
  q "$PW"$'\n' add-account "$DB" 银行 信用卡 --user 张三
  expect 0
  q "$PW"$'\n' ls "$DB"
  expect 0 $'Web\n银行\nEmpty'
  q "$PW"$'\n' ls "$DB" Web
  expect 0 $'Mail\nShop'
  q "$PW"$'\n' ls "$DB" Nowhere
  expect 1
  expect_err 'no category named "Nowhere"'
}

test_show() {
  q "$PW"$'\n' show "$DB" Web Mail
  expect 0 "Category: Web
Name:     Mail
Account:  ann@example.org
Password: ********
URL:      https://MAIL.example.org
Remark:   first line
          second line"
  q "$PW"$'\n' show "$DB" Web Mail --show-password
  expect 0
  case "$OUT" in *"Password: mail-secret"*) ;; *) fail "--show-password does not show it: $OUT" ;; esac
  q "$PW"$'\n' show "$DB" 银行 信用卡
  expect 0 "Category: 银行
Name:     信用卡
Account:  张三
Password: 
URL:      
Remark:   "
}

test_edit() {
  q "$PW"$'\n' edit "$DB" Web Shop
  expect 2
  q "$PW"$'\n''shop-secret'$'\n' edit "$DB" Web Shop --name Store --url '' --ask-password
  expect 0 ""
  q "$PW"$'\n' show "$DB" Web Store --show-password
  expect 0 "Category: Web
Name:     Store
Account:  
Password: shop-secret
URL:      
Remark:   buy apples"
  q "$PW"$'\n' rename "$DB" Empty Spare
  expect 0
  q "$PW"$'\n' ls "$DB"
  expect 0 $'Web\n银行\nSpare'
}

test_move() {
  q "$PW"$'\n' move-up "$DB" Web Store
  expect 0
  q "$PW"$'\n' ls "$DB" Web
  expect 0 $'Store\nMail'
  snapshot
  q "$PW"$'\n' move-up "$DB" Web Store
  expect 0
  expect_err "already first; nothing changed"
  unchanged
  q "$PW"$'\n' move-down "$DB" Spare
  expect 0
  expect_err "already last"
  q "$PW"$'\n' move-down "$DB" Web
  expect 0
  q "$PW"$'\n' ls "$DB"
  expect 0 $'银行\nWeb\nSpare'
  q "$PW"$'\n' move-up "$DB" Spare
  expect 0
  q "$PW"$'\n' ls "$DB"
  expect 0 $'银行\nSpare\nWeb'
}

test_find() {
  q "$PW"$'\n' find "$DB" APPLE
  expect 0 $'Web\tStore\tremark'
  q "$PW"$'\n' find "$DB" mail.EXAMPLE
  expect 0 $'Web\tMail\tURL'
  q "$PW"$'\n' find "$DB" e
  expect 0 $'Web\tStore\tname\nWeb\tMail\taccount'
  q "$PW"$'\n' find "$DB" 张
  expect 0 $'银行\t信用卡\taccount'
  q "$PW"$'\n' find "$DB" nothing-like-this
  expect 1 ""
  q "$PW"$'\n' find "$DB" ''
  expect 2
}

# A search text and a remark may come from standard input instead of the argument
# list, which every user sees: the text after the passwords.
test_texts_from_stdin() {
  q "$PW"$'\n''APPLE'$'\n' find "$DB" --text-stdin
  expect 0 $'Web\tStore\tremark'
  q "$PW"$'\n''mail-secret' find "$DB" --text-stdin  # no final line break
  expect 0 $'Web\tMail\tpassword'
  q "$PW"$'\n' find "$DB" --text-stdin
  expect 1 ""
  expect_err "no search text on standard input"
  q "$PW"$'\n''APPLE'$'\n' find "$DB" APPLE --text-stdin
  expect 2
  q "$PW"$'\n' find "$DB"
  expect 2

  q "$PW"$'\n' add-category "$DB" Notes
  q "$PW"$'\n''note-secret'$'\n''门禁 4711'$'\n''second line'$'\n' \
    add-account "$DB" Notes Door --ask-password --ask-remark
  expect 0 ""
  q "$PW"$'\n' show "$DB" Notes Door --show-password
  expect 0 "Category: Notes
Name:     Door
Account:  
Password: note-secret
URL:      
Remark:   门禁 4711
          second line"
  q "$PW"$'\n''moved to the back door'$'\r\n' edit "$DB" Notes Door --ask-remark
  expect 0 ""
  q "$PW"$'\n' find "$DB" 'back door'
  expect 0 $'Notes\tDoor\tremark'
  snapshot
  q "$PW"$'\n''x' edit "$DB" Notes Door --remark y --ask-remark
  expect 2
  q "$PW"$'\n'"$(printf 'r%.0s' {1..769})" edit "$DB" Notes Door --ask-remark
  expect 1
  expect_err "remark is longer than 768 bytes"
  unchanged
  q "$PW"$'\n' edit "$DB" Notes Door --ask-remark  # nothing left: the remark is emptied
  expect 0
  q "$PW"$'\n' show "$DB" Notes Door
  case "$OUT" in *$'Remark:   ') ;; *) fail "the remark was not emptied: $OUT" ;; esac
  q "$PW"$'\n' rm "$DB" Notes
  expect 0
}

test_refused_texts() {
  local long33 zh17 url129 remark769
  long33=$(printf 'n%.0s' {1..33})
  zh17=$(printf '中%.0s' {1..17})
  url129=$(printf 'u%.0s' {1..129})
  remark769=$(printf 'r%.0s' {1..769})
  snapshot
  q "$PW"$'\n' add-category "$DB" "$long33"
  expect 1
  expect_err "category name is longer than 32 bytes"
  q "$PW"$'\n' add-category "$DB" "$zh17"
  expect 1
  expect_err "category name is longer than 32 bytes"
  q "$PW"$'\n' add-category "$DB" ''
  expect 1
  expect_err "category name must not be empty"
  q "$PW"$'\n' add-account "$DB" Web "$long33"
  expect 1
  expect_err "name is longer than 32 bytes"
  q "$PW"$'\n' add-account "$DB" Web ok --url "$url129"
  expect 1
  expect_err "URL is longer than 128 bytes"
  q "$PW"$'\n' edit "$DB" Web Mail --remark "$remark769"
  expect 1
  expect_err "remark is longer than 768 bytes"
  q "$PW"$'\n'"$long33"$'\n' edit "$DB" Web Mail --ask-password
  expect 1
  expect_err "password is longer than 32 bytes"
  q "$PW"$'\n' rename "$DB" Web ''
  expect 1
  q "$PW"$'\n' add-account "$DB" Web "$(printf '\xff')"
  expect 1
  expect_err "not valid UTF-8"
  unchanged
  # 16 Chinese characters fill the 32 bytes exactly.
  q "$PW"$'\n' add-category "$DB" "$(printf '中%.0s' {1..16})"
  expect 0
  q "$PW"$'\n' rm "$DB" "$(printf '中%.0s' {1..16})"
  expect 0
}

test_remove() {
  q "$PW"$'\n' rm "$DB" Web Store
  expect 0
  q "$PW"$'\n' ls "$DB" Web
  expect 0 'Mail'
  q "$PW"$'\n' rm "$DB" Web Store
  expect 1
  expect_err 'no account named "Store"'
  q "$PW"$'\n' rm "$DB" Spare
  expect 0
  q "$PW"$'\n' ls "$DB"
  expect 0 $'银行\nWeb'
}

test_passwords() {
  snapshot
  q 'wrong-one'$'\n' ls "$DB"
  expect 1 ""
  expect_err "wrong password"
  q $'\n' ls "$DB"
  expect 1
  expect_err "must not be empty"
  q '' ls "$DB"
  expect 1
  expect_err "standard input ended"
  q "$PW"$'\n' ls "$WORK/missing.psw"
  expect 1
  expect_err "does not exist"
  unchanged

  q "$PW"$'\n''N3w-Pa55'$'\n' passwd "$DB"
  expect 0 ""
  expect_err "Strength: "
  q "$PW"$'\n' ls "$DB"
  expect 1
  expect_err "wrong password"
  q 'N3w-Pa55'$'\n' ls "$DB" Web
  expect 0 'Mail'

  # A password in Chinese. The key takes 32 bytes of GB18030 (a Chinese character
  # counts two): a longer password, or one with a zero byte, would open with a part of
  # it alone, so it is refused before any file is made.
  q '密码口令'$'\n' new --format 1 "$WORK/zh.psw"
  expect 0
  expect_err "Strength: "

  # Chinese words rate as words, not as bytes.
  q '我的密码'$'\n' new --format 1 "$WORK/zh-weak.psw"
  expect 0
  expect_err "Strength: weak"

  # The estimate of a new password follows it on standard error, and never the password.
  q 'password'$'\n' new --format 1 "$WORK/weak.psw"
  expect 0 ""
  expect_err "Strength: weak ("
  q 'Zq7#mW2x!pL9vR4k'$'\n' new --format 1 "$WORK/strong.psw"
  expect 0 ""
  expect_err "Strength: strong ("
  case "$ERR" in *Zq7*) fail "the new password shows in the strength line" ;; esac
  case "$ERR" in *Warning*) fail "a strong password was warned about" ;; esac
  # A weak one is warned about (the window asks about it), and still taken: the
  # database opens with it.
  q 'Abc12345'$'\n' new "$WORK/abc.psw"
  expect 0 ""
  expect_err "Warning: this password is weak"
  q 'Abc12345'$'\n' ls "$WORK/abc.psw"
  expect 0 ""
  q 'Abc12345'$'\n''Abc12345'$'\n' passwd "$WORK/abc.psw"
  expect 0 ""
  expect_err "Warning: this password is weak"
  q '密码口令'$'\n' ls "$WORK/zh.psw"
  expect 0 ""
  q '密码'$'\n' ls "$WORK/zh.psw"
  expect 1
  local password status
  while IFS='|' read -r password status; do
    rm -f "$WORK/long.psw"
    q "$password"$'\n' new --format 1 "$WORK/long.psw"
    expect "$status"
    if [ "$status" = 1 ]; then
      expect_err "longer than 32 bytes"
      [ ! -e "$WORK/long.psw" ] || fail "a refused password still created a file"
    fi
  done <<TABLE
$(printf '密%.0s' {1..16})|0
$(printf '密%.0s' {1..17})|1
x$(printf '密%.0s' {1..16})|1
$(printf 'p%.0s' {1..32})|0
$(printf 'p%.0s' {1..33})|1
TABLE
  # The 16-character password opens only as a whole.
  q "$(printf '密%.0s' {1..16})"$'\n' new --format 1 "$WORK/long.psw"
  q "$(printf '密%.0s' {1..15})"$'\n' ls "$WORK/long.psw"
  expect 1
  expect_err "wrong password"
  # A zero byte read from standard input.
  printf 'ab\0cd\n' | "$CLI" --password-stdin new --format 1 "$WORK/zero.psw" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  ERR=$(cat "$WORK/err")
  expect 1
  expect_err "zero byte"
  [ ! -e "$WORK/zero.psw" ] || fail "a password with a zero byte still created a file"

  # Without --password-stdin and without a terminal there is nothing to read from.
  setsid "$CLI" ls "$DB" </dev/null >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  ERR=$(cat "$WORK/err")
  expect 1
  expect_err "no terminal"
}

# A database its owner has write-protected is never replaced (for root too: it has no
# write bit), and the message says why. Under a file size limit a save fails the
# same way, with the system's reason, instead of the process dying.
test_protected_and_limited() {
  local pw='N3w-Pa55'  # since test_passwords
  snapshot
  chmod 0400 "$DB"
  q "$pw"$'\n' add-category "$DB" Never
  expect 1
  expect_err "Permission denied"
  q "$pw"$'\n'"$PW"$'\n' passwd "$DB"
  expect 1
  expect_err "Permission denied"
  unchanged
  [ "$(stat -c %a "$DB")" = 400 ] || fail "the protected database changed its mode"
  chmod 0600 "$DB"

  local big
  big=$(printf 'r%.0s' {1..700})
  for i in 1 2 3; do q "$pw"$'\n' add-account "$DB" Web "filler $i" --remark "$big"; done
  snapshot
  (ulimit -f 1 && printf '%s\n' "$pw" | "$CLI" --password-stdin add-category "$DB" Limited 2>"$WORK/err")
  STATUS=$?
  ERR=$(cat "$WORK/err")
  expect 1
  expect_err "File too large"
  unchanged
  if ls -a "$WORK" | grep -q '\.tmp-'; then fail "a temporary file was left behind"; fi
}

# Two databases of the same content with the same password, made by two programs in
# the same second, share no bytes beyond chance: nothing is drawn from the clock.
test_made_in_one_second() {
  local attempt start
  for attempt in 1 2 3; do
    rm -f "$WORK/one.psw" "$WORK/two.psw"
    start=$(date +%s)
    printf '%s\n' "$PW" | "$CLI" --password-stdin new --format 1 "$WORK/one.psw" 2>/dev/null &
    printf '%s\n' "$PW" | "$CLI" --password-stdin new --format 1 "$WORK/two.psw" 2>/dev/null &
    wait
    [ "$(date +%s)" = "$start" ] && break
  done
  [ -s "$WORK/one.psw" ] && [ -s "$WORK/two.psw" ] || { fail "the two databases were not made"; return; }
  cmp -s "$WORK/one.psw" "$WORK/two.psw" && fail "two databases made in one second are the same file"
  q "$PW"$'\n' ls "$WORK/one.psw"
  expect 0 ""
  q "$PW"$'\n' ls "$WORK/two.psw"
  expect 0 ""
}

test_help() {
  local cmd
  for cmd in new ls show add-category add-account edit rename rm move-up move-down find passwd; do
    "$CLI" "$cmd" --help >"$WORK/out" 2>&1 || fail "$cmd --help exits with $?"
    grep -q "Usage: .*$cmd" "$WORK/out" || fail "$cmd --help prints no usage"
  done
  "$CLI" show "$DB" >/dev/null 2>&1
  [ $? = 2 ] || fail "a missing argument is not a usage error"
}

test_create
test_add_and_list
test_show
test_edit
test_move
test_find
test_texts_from_stdin
test_refused_texts
test_remove
test_passwords
test_protected_and_limited
test_made_in_one_second
test_help

finish "database command"
