#!/usr/bin/env bash
# Hostile XML files given to quillet-cli import: nested entity declarations (the
# "billion laughs"), external entities, and a 100 MB string. The parser expands no
# entity and fetches nothing, so the first two import their references as plain text
# in a small amount of memory; the huge string is not taken, and memory stays within
# a small multiple of the file's size. Peak memory is measured with /usr/bin/time.
# Usage: hostile_import_test.sh QUILLET_CLI
set -u

CLI=${1:?usage: hostile_import_test.sh QUILLET_CLI}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8 QUILLET_SETTINGS_DIR="$WORK/settings"
DB="$WORK/vault.psw"
PW='Db-Pa55-secret'
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# q ARGS...: quillet-cli with the database password on standard input; PEAK_KB is its peak memory.
q() {
  printf '%s\n%s\n' "$PW" "$PW" |
    timeout 120 /usr/bin/time -f %M -o "$WORK/peak" "$CLI" --password-stdin "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  OUT=$(cat "$WORK/out")
  PEAK_KB=$(tail -1 "$WORK/peak")
}

below() {  # below WHAT KB LIMIT_KB
  [ "$2" -lt "$3" ] || fail "$1: peak memory $2 KiB, expected under $3 KiB"
}

laughs() {  # laughs ROOT_OPEN ROOT_CLOSE VALUE: a document whose one text is VALUE, under nested entities
  printf '<?xml version="1.0"?>\n<!DOCTYPE lolz [\n <!ENTITY lol "lol">\n'
  local i prev=lol
  for i in 1 2 3 4 5 6 7 8 9; do
    printf ' <!ENTITY lol%s "%s">\n' "$i" "$(printf "&$prev;%.0s" 1 2 3 4 5 6 7 8 9 10)"
    prev=lol$i
  done
  printf ' <!ENTITY xxe SYSTEM "file:///etc/passwd">\n <!ENTITY %% remote SYSTEM "http://127.0.0.1:9/evil.dtd">\n %%remote;\n]>\n'
  printf '%s%s%s\n' "$1" "$3" "$2"
}

q new --format 1 "$DB"
[ "$STATUS" = 0 ] || fail "new: $(cat "$WORK/err")"

test_entities_are_text() {
  laughs '<KeePassFile><Root><Group><Name>R</Name><Entry><String><Key>Title</Key><Value>' \
    '</Value></String><String><Key>Notes</Key><Value>&xxe;</Value></String></Entry></Group></Root></KeePassFile>' \
    '&lol9;' >"$WORK/laughs.xml"
  q import "$DB" "$WORK/laughs.xml"
  [ "$STATUS" = 0 ] || fail "KeePass laughs: status $STATUS: $(cat "$WORK/err")"
  below "KeePass laughs" "$PEAK_KB" 65536
  q show "$DB" R '&lol9;'
  case "$OUT" in *'Remark:   &xxe;') ;; *) fail "the entities were not left as text: $OUT" ;; esac

  laughs '<VEXIL><CLASS><TITLE>C</TITLE><DATA><ITEM><NAME>' \
    '</NAME><ACCOUNT/><PASSWORD/><URL/><REMARK>&xxe;</REMARK></ITEM></DATA></CLASS></VEXIL>' '&lol9;' >"$WORK/vexil.xml"
  q import "$DB" "$WORK/vexil.xml"
  [ "$STATUS" = 0 ] || fail "XML laughs: status $STATUS: $(cat "$WORK/err")"
  below "XML laughs" "$PEAK_KB" 65536
  grep -q root: "$WORK/out" && fail "an external entity was read"
}

test_huge_string_is_not_taken() {
  cp "$DB" "$WORK/before.psw"
  {
    printf '<KeePassFile><Root><Group><Name>R</Name><Entry><String><Key>Title</Key><Value>big</Value></String>'
    printf '<String><Key>Notes</Key><Value>'
    head -c 104857600 /dev/zero | tr '\0' A
    printf '</Value></String></Entry></Group></Root></KeePassFile>\n'
  } >"$WORK/huge.xml"
  q import "$DB" "$WORK/huge.xml"
  [ "$STATUS" = 4 ] || fail "huge string: status $STATUS: $(cat "$WORK/err")"
  [ "$(cat "$WORK/err")" = 'R / big: not taken: its remark is 104857600 bytes, over the limit of 768' ] ||
    fail "huge string: the report: $(cat "$WORK/err")"
  [ "$OUT" = $'added: 0\nskipped as identical: 0\nadded with "_NEW": 0\nnot taken: 1\n  1: a text longer than its limit' ] ||
    fail "huge string: $OUT"
  below "huge string" "$PEAK_KB" $((3 * 102400))
  cmp -s "$DB" "$WORK/before.psw" || fail "huge string: the database was written"
}

test_entities_are_text
test_huge_string_is_not_taken

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all hostile import tests passed"
