#!/usr/bin/env bash
# The two database formats through quillet-cli: new makes the second, info names
# it, an independent reader (Python and PyNaCl, written from docs/ alone) reads what
# quillet-cli wrote, wrong passwords and damaged files give the one message and
# write nothing, limits follow the format, upgrade and downgrade keep the old file
# beside the new one, and the key's cost can be set but not below the floor.
# Usage: format2_cli_test.sh QUILLET_CLI READER
set -u

CLI=${1:?usage: format2_cli_test.sh QUILLET_CLI READER}
READER=${2:?usage: format2_cli_test.sh QUILLET_CLI READER}
. "$(dirname "$0")/cli_test_support.sh"
export QUILLET_SETTINGS_DIR="$WORK/settings" LC_ALL=C.UTF-8
PW='Vault-Pa55'
FLOOR=(--kdf-memory 19 --kdf-passes 2)

q() {
  run_cli "$@"
  if grep -qF -- "$PW" "$WORK/out" "$WORK/err"; then fail "the database password appears in the output of: $*"; fi
}

LONG_PW='0123456789-generated-passphrase-of-forty!'
REMARK=$(printf 'r%.0s' {1..2000})

test_new_and_independent_reader() {
  DB="$WORK/v2.psw"
  q "$PW"$'\n' new "$DB" "${FLOOR[@]}"
  expect 0
  [ "$(head -c 8 "$DB" | od -An -c | tr -d ' ')" = 'QUILLET032' ] || fail "no magic: $(head -c 8 "$DB" | od -An -c)"
  q "$PW"$'\n' add-category "$DB" 银行
  expect 0
  q "$PW"$'\n'"$LONG_PW"$'\n' add-account "$DB" 银行 信用卡 --user 张三 --url https://bank.example --remark "$REMARK" \
    --ask-password
  expect 0
  q "$PW"$'\n' info "$DB"
  expect 0
  expect_out "Format:     2 (key: Argon2id, 19 MiB, 2 passes"
  expect_out "Accounts:   1"
  printf '%s\n' "$PW" | "$READER" "$DB" >"$WORK/read.json" 2>"$WORK/read.err" || fail "the reader failed: $(cat "$WORK/read.err")"
  /usr/bin/python3 - "$WORK/read.json" "$LONG_PW" "$REMARK" <<'PY' || fail "the reader's records differ"
import json, sys
d = json.load(open(sys.argv[1]))
c = d["categories"]
assert len(c) == 1 and c[0]["name"] == "银行", c
a = c[0]["accounts"]
assert len(a) == 1, a
a = a[0]
assert (a["name"], a["user"], a["password"], a["url"], a["remark"]) == \
    ("信用卡", "张三", sys.argv[2], "https://bank.example", sys.argv[3]), a
assert len(a["id"]) == 32 and a["created"] > 1.7e12 and a["changed"] >= a["created"], a
assert len(d["database"]["id"]) == 32
PY
  printf 'wrong\n' | "$READER" "$DB" >/dev/null 2>&1
  [ $? = 2 ] || fail "the reader opened the file with a wrong password"
}

test_wrong_password_and_damage() {
  DB="$WORK/v2.psw"
  cp "$DB" "$WORK/snapshot"
  q 'wrong'$'\n' ls "$DB"
  expect 1
  expect_err "the password is wrong, or $DB was changed or damaged"
  local size
  size=$(stat -c %s "$DB")
  printf '\x01' | dd of="$DB" bs=1 seek=$((size - 5)) conv=notrunc status=none
  cp "$DB" "$WORK/damaged"
  q "$PW"$'\n' add-category "$DB" X
  expect 1
  expect_err "the password is wrong, or $DB was changed or damaged"
  cmp -s "$DB" "$WORK/damaged" || fail "a damaged file was written"
  cp "$WORK/snapshot" "$DB"
}

test_limits_follow_the_format() {
  OLD="$WORK/v1.psw"
  q "$PW"$'\n' new --format 1 "$OLD"
  expect 0
  q "$PW"$'\n' info "$OLD"
  expect 0
  expect_out "Format:     1 (the weak format"
  q "$PW"$'\n' add-category "$OLD" Web
  expect 0
  q "$PW"$'\n'"$LONG_PW"$'\n' add-account "$OLD" Web Long --ask-password
  expect 1
  expect_err "the password is longer than 32 bytes"
  expect_err "quillet-cli upgrade"
  q "$PW"$'\n' add-account "$OLD" Web Short --user u
  expect 0
  q "$PW"$'\n' new --format 1 "$WORK/x.psw" "${FLOOR[@]}"
  expect 1
  expect_err "for format 2"
}

test_upgrade_and_downgrade() {
  OLD="$WORK/v1.psw"
  cp "$OLD" "$WORK/v1-before"
  q "$PW"$'\n' upgrade "$OLD" "${FLOOR[@]}"
  expect 0
  expect_out "The old file is kept as $WORK/v1.format1.psw, in the weak format"
  cmp -s "$WORK/v1.format1.psw" "$WORK/v1-before" || fail "the kept file is not the old file"
  q "$PW"$'\n' info "$OLD"
  expect_out "Format:     2"
  q "$PW"$'\n' ls "$OLD" Web
  expect 0 "Short"
  q "$PW"$'\n'"$LONG_PW"$'\n' add-account "$OLD" Web Long --ask-password
  expect 0
  q "$PW"$'\n' upgrade "$OLD"
  expect 0 "$OLD is in format 2 already; nothing was changed"
  cp "$OLD" "$WORK/v2-before"
  q "$PW"$'\n' downgrade "$OLD"
  expect 1
  expect_err "1 record(s) are over format 1's limits"
  expect_err "Long"$'\t'"password (limit 32 bytes)"
  cmp -s "$OLD" "$WORK/v2-before" || fail "a refused downgrade wrote the file"
  q "$PW"$'\n' rm "$OLD" Web Long
  expect 0
  q "$PW"$'\n' downgrade "$OLD"
  expect 0
  expect_out "is now in the weak format"
  expect_out "kept as $WORK/v1.format2.psw"
  q "$PW"$'\n' info "$OLD"
  expect_out "Format:     1"
  q "$PW"$'\n' ls "$OLD" Web
  expect 0 "Short"
}

test_key_cost() {
  DB="$WORK/v2.psw"
  cp "$DB" "$WORK/snapshot"
  q "$PW"$'\n' passwd "$DB" --kdf-memory 18
  expect 1
  expect_err "at least 19 MiB and 2 passes"
  q "$PW"$'\n' passwd "$DB" --kdf-passes 1
  expect 1
  cmp -s "$DB" "$WORK/snapshot" || fail "a refused cost wrote the file"
  q "$PW"$'\n' passwd "$DB" --kdf-memory 24 --kdf-passes 2
  expect 0
  q "$PW"$'\n' info "$DB"
  expect_out "24 MiB, 2 passes"
  q "$PW"$'\n' passwd "$WORK/v1.psw" --kdf-memory 24
  expect 1
  expect_err "is in format 1"
}

# Entries of a KeePass file that format 1 refuses for length (a generated 40-character
# password, a long URL and user name, a passphrase) all go into format 2.
test_import_takes_long_entries() {
  local sample
  sample="$(dirname "$0")/format2_long_entries.xml"
  q "$PW"$'\n' import "$WORK/v1.psw" "$sample" --format keepass-xml
  expect 4  # written, but not every entry went in
  expect_out "not taken: 2"
  q "$PW"$'\n' import "$WORK/v2.psw" "$sample" --format keepass-xml
  expect 0
  expect_out "added: 3"
  expect_out "not taken: 0"
}

expect_out() {
  case "$OUT" in *"$1"*) ;; *) fail "${FUNCNAME[1]}:${BASH_LINENO[0]}: stdout lacks '$1': $OUT" ;; esac
}

test_new_and_independent_reader
test_wrong_password_and_damage
test_limits_follow_the_format
test_upgrade_and_downgrade
test_key_cost
test_import_takes_long_entries
finish format2_cli
