#!/usr/bin/env bash
# Runs quillet-cli's export and import on real files: the exact bytes of tab-separated
# text and comma-separated tables, XML and KeePass XML that xmllint accepts, export
# then import adding nothing, the "_NEW" rule over three imports, tables and KeePass
# files with folders, and files that are no exchange files.
# Usage: exchange_cli_test.sh QUILLET_CLI
set -u

CLI=${1:?usage: exchange_cli_test.sh QUILLET_CLI}
. "$(dirname "$0")/cli_test_support.sh"
DB="$WORK/vault.psw"
PW='Db-Pa55-secret'

# q ARGS...: runs quillet-cli with the database password on standard input.
q() {
  printf '%s\n%s\n' "$PW" "${ACCOUNT_PW:-}" | timeout 60 "$CLI" --password-stdin "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
  if grep -qF -- "$PW" "$WORK/out" "$WORK/err"; then fail "the database password appears in the output of: $*"; fi
}

counts() {  # counts ADDED IDENTICAL SUFFIXED NOT_TAKEN: the first four lines of an import's output
  printf 'added: %s\nskipped as identical: %s\nadded with "_NEW": %s\nnot taken: %s' "$@"
}

snapshot() { cp "$DB" "$WORK/snapshot"; }
unchanged() { cmp -s "$DB" "$WORK/snapshot" || fail "${FUNCNAME[1]}:${BASH_LINENO[0]}: the database was written"; }

setup() {
  q new --format 1 "$DB"
  expect 0
  q add-category "$DB" Empty
  q add-category "$DB" 邮箱
  ACCOUNT_PW='p@ss<1>' q add-account "$DB" 邮箱 home --user me --url 'http://m.example/?a=1&b=2' --remark 'R&D "team"' --ask-password
  ACCOUNT_PW='' q add-account "$DB" 邮箱 work --ask-password
  q ls "$DB"
  expect 0 $'Empty\n邮箱'
}

test_export_tsv_bytes() {
  q export "$DB" "$WORK/all.txt"
  expect 0 "exported 2 categories and 2 accounts to $WORK/all.txt"
  expect_err "in the clear"
  printf 'Empty\r\n\xd3\xca\xcf\xe4\r\n\thome\tme\tp@ss<1>\thttp://m.example/?a=1&b=2\tR&D "team"\r\n\twork\t\t\t\t\r\n' >"$WORK/expected"
  cmp "$WORK/all.txt" "$WORK/expected" || fail "tab-separated bytes differ"
  [ "$(stat -c %a "$WORK/all.txt")" = 600 ] || fail "the export is not owner-only"
  q export "$DB" "$WORK/one.txt" --category 邮箱 --account work
  printf '\xd3\xca\xcf\xe4\r\n\twork\t\t\t\t\r\n' >"$WORK/expected"
  cmp "$WORK/one.txt" "$WORK/expected" || fail "one account: bytes differ"
  q export "$DB" "$WORK/x.txt" --category Nope
  expect 1
  [ -e "$WORK/x.txt" ] && fail "a failed export left a file"
}

test_export_keeps_an_existing_file_without_force() {
  printf 'my notes\n' >"$WORK/notes.txt"
  q export "$DB" "$WORK/notes.txt"
  expect 1
  expect_err "already exists; use --force"
  [ "$(cat "$WORK/notes.txt")" = "my notes" ] || fail "export replaced a file without --force"
  q export "$DB" "$WORK/notes.txt" --force
  expect 0
  grep -q home "$WORK/notes.txt" || fail "export --force did not replace the file"
}

test_export_xml_is_well_formed() {
  q export "$DB" "$WORK/all.xml"
  expect 0
  xmllint --noout "$WORK/all.xml" || fail "xmllint refuses the export"
  grep -q '<NAME>home</NAME>' "$WORK/all.xml" || fail "xml lacks the account"
  grep -qF '<TITLE>邮箱</TITLE>' "$WORK/all.xml" || fail "xml is not UTF-8"
  grep -qF 'R&amp;D' "$WORK/all.xml" || fail "xml does not escape &"
  [ "$(xmllint --xpath 'count(//ITEM)' "$WORK/all.xml")" = 2 ] || fail "xml item count"
}

test_reimport_adds_nothing() {
  snapshot
  local f
  # Without a telling extension the content decides: "<" after a byte order mark is XML.
  { printf '\xef\xbb\xbf'; cat "$WORK/all.xml"; } >"$WORK/all-xml-noext"
  for f in all.txt one.txt all.xml all-xml-noext; do
    q import "$DB" "$WORK/$f"
    expect 0 "$(counts 0 "$( [ $f = one.txt ] && echo 1 || echo 2)" 0 0)"
    unchanged
  done
  q export "$DB" "$WORK/cat.xml" --category 邮箱 --format xml
  q import "$DB" "$WORK/cat.xml" --format xml
  expect 0 "$(counts 0 2 0 0)"
  unchanged
}

test_other_keepers_formats() {
  q export "$DB" "$WORK/all.csv"
  expect 0 "exported 2 categories and 2 accounts to $WORK/all.csv"
  expect_err "in the clear"
  printf 'folder,name,url,username,password,note\r\n邮箱,home,http://m.example/?a=1&b=2,me,p@ss<1>,"R&D ""team"""\r\n邮箱,work,,,,\r\n' >"$WORK/expected"
  cmp "$WORK/all.csv" "$WORK/expected" || fail "csv bytes differ"
  q export "$DB" "$WORK/all.kdbx.xml" --format keepass-xml
  expect 0 "exported 2 categories and 2 accounts to $WORK/all.kdbx.xml"
  [ "$(stat -c %a "$WORK/all.kdbx.xml")" = 600 ] || fail "the KeePass export is not owner-only"
  xmllint --noout "$WORK/all.kdbx.xml" || fail "xmllint refuses the KeePass export"
  [ "$(xmllint --xpath 'count(/KeePassFile/Root/Group/Group[Name="邮箱"]/Entry)' "$WORK/all.kdbx.xml")" = 2 ] ||
    fail "KeePass export: entries of the category"
  [ "$(xmllint --xpath 'string(//Meta/Generator)' "$WORK/all.kdbx.xml")" = Quillet ] || fail "KeePass export: generator"
  snapshot
  local f
  for f in "all.csv" "all.kdbx.xml" "all.kdbx.xml --format keepass-xml"; do
    q import "$DB" "$WORK"/$f
    expect 0 "$(counts 0 2 0 0)"
    unchanged
  done
}

test_folders_become_categories() {
  local long=$(printf 'f%.0s' $(seq 33))
  printf 'name,login_password,folder\nsite,pw,Work\nbare,pw,\nfar,pw,%s\n' "$long" >"$WORK/bw.csv"
  q import "$DB" "$WORK/bw.csv"
  expect 4 "$(counts 3 0 0 0)"$'\nfiled under their deepest groups after "…", the whole path being longer than 32 bytes: 1'
  q ls "$DB" bw
  expect 0 bare
  q ls "$DB" "…$(printf 'f%.0s' $(seq 30))"
  expect 0 far
  q ls "$DB" Work
  expect 0 site
  cat >"$WORK/keeper.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<KeePassFile><Meta><RecycleBinUUID>YmluYmluYmluYmluYmluYg==</RecycleBinUUID></Meta><Root><Group><Name>Vault</Name>
<Group><Name>网银</Name><Group><Name>Sub</Name><Entry>
<String><Key>Title</Key><Value>card</Value></String><String><Key>Password</Key><Value ProtectInMemory="True">pin</Value></String>
<String><Key>Notes</Key><Value>a
b</Value></String><String><Key>PIN2</Key><Value>99</Value></String>
<History><Entry><String><Key>Title</Key><Value>card</Value></String></Entry></History></Entry></Group></Group>
<Group><UUID>YmluYmluYmluYmluYmluYg==</UUID><Name>Recycle Bin</Name><Entry><String><Key>Title</Key><Value>old</Value></String></Entry></Group>
</Group></Root></KeePassFile>
XML
  q import "$DB" "$WORK/keeper.xml"
  expect 4 "$(counts 1 0 0 0)"$'\nolder versions left out (history): 1\nleft out from the recycle bin: 1\nentries whose own fields were kept as "name: value" lines of the remark: 1'
  [ "$ERR" = $'网银/Sub / card: taken without its 1 older versions (history)\nRecycle Bin / old: left out: in the recycle bin' ] ||
    fail "KeePass import: the notes: $ERR"
  q show "$DB" 网银/Sub card --show-password
  case "$OUT" in *'Password: pin'*'Remark:   a'*'b'*'PIN2: 99'*) ;; *) fail "KeePass entry: $OUT" ;; esac
  q import "$DB" "$WORK/keeper.xml" --format keepass-xml --category Moved
  expect 4 "$(counts 1 0 0 0)"$'\nolder versions left out (history): 1\nleft out from the recycle bin: 1\nentries whose own fields were kept as "name: value" lines of the remark: 1'
  q ls "$DB" Moved
  expect 0 card
  # The XML inside an encrypted database: protected values still enciphered.
  sed 's|<Value ProtectInMemory="True">pin</Value>|<Value Protected="True">x5f0lNV2Zb8=</Value>|' "$WORK/keeper.xml" >"$WORK/inner.xml"
  snapshot
  q import "$DB" "$WORK/inner.xml"
  expect 1 ""
  expect_err "still enciphered"
  expect_err "nothing was imported"
  unchanged
}

test_new_suffix_over_three_imports() {
  local v
  for v in 1 2 2 3; do
    printf 'Bank\r\n\tcard\tme\tpin%s\t\t\r\n' "$v" >"$WORK/bank$v.txt"
  done
  q import "$DB" "$WORK/bank1.txt"
  expect 0 "$(counts 1 0 0 0)"
  q import "$DB" "$WORK/bank2.txt"
  expect 4 "$(counts 0 0 1 0)"$'\ncategories with accounts added under "_NEW": Bank'
  [ "$ERR" = 'line 2: Bank / card: taken as "card_NEW": an account of its name with other content is there' ] ||
    fail "_NEW: the note: $ERR"
  q import "$DB" "$WORK/bank2.txt"
  expect 0 "$(counts 0 1 0 0)"
  q import "$DB" "$WORK/bank3.txt"
  q ls "$DB" Bank
  expect 0 $'card\ncard_NEW\ncard_NEW_NEW'
}

test_suffixed_category_order() {
  printf 'Z\r\n\ta\t\t1\t\t\r\nY\r\n\tb\t\t1\t\t\r\n' >"$WORK/base.txt"
  printf 'Y\r\n\tb\t\t2\t\t\r\nZ\r\n\ta\t\t2\t\t\r\nY\r\n\tb\t\t3\t\t\r\n' >"$WORK/changed.txt"
  q import "$DB" "$WORK/base.txt"
  q import "$DB" "$WORK/changed.txt"
  expect 4 "$(counts 0 0 3 0)"$'\ncategories with accounts added under "_NEW": Y, Z'
}

test_csv_table() {
  printf '\xef\xbb\xbfnotes,Password,url,Username,name\r\n"line1\nline2, ""quoted""",s3cr3t,https://shop.example/login,buyer,Shop\r\n,pw,https://nameless.example/x,u,\r\n' >"$WORK/browser.csv"
  q import "$DB" "$WORK/browser.csv"
  expect 4 "$(counts 2 0 0 0)"
  [ "$ERR" = 'browser / (no title): taken under the title "nameless.example", made from its URL or user name' ] ||
    fail "csv: the named entry's note: $ERR"
  q ls "$DB" browser
  expect 0 $'Shop\nnameless.example'
  q show "$DB" browser Shop --show-password
  case "$OUT" in *s3cr3t*'line1'*'line2, "quoted"'*) ;; *) fail "csv fields: $OUT" ;; esac
  q import "$DB" "$WORK/browser.csv" --category Web
  expect 4 "$(counts 2 0 0 0)"
  q import "$DB" "$WORK/browser.csv" --format csv --category Web
  expect 0 "$(counts 0 2 0 0)"
}

test_refused_files() {
  snapshot
  head -c 4096 /dev/urandom >"$WORK/random.bin"
  printf '<html><body><p>not a vault</p></body></html>\n' >"$WORK/page.html"
  head -c 200 "$WORK/all.xml" >"$WORK/truncated.xml"
  local f fmt
  for f in "random.bin tsv" "random.bin xml" "vault.psw tsv" "page.html tsv" "page.html xml" "truncated.xml xml" \
    "page.html csv" "page.html keepass-xml" "all.xml keepass-xml" "all.kdbx.xml tsv"; do
    set -- $f
    q import "$DB" "$WORK/$1" --format "$2"
    expect 1 ""
    expect_err "nothing was imported"
    unchanged
  done
  q import "$DB" "$WORK/missing.txt"
  expect 1
  expect_err "cannot open"
  : >"$WORK/empty.txt"
  printf '\r\n' >"$WORK/crlf.txt"
  for f in empty.txt crlf.txt; do
    q import "$DB" "$WORK/$f"
    expect 0 "$(counts 0 0 0 0)"
    unchanged
  done
}

# A TAB or a CR LF inside a text cannot come back from tab-separated text: the export
# refuses and names the account and field (never the text), XML takes them; an import
# refuses a line with more fields than the format has, naming its number, and takes
# nothing shifted; its notes go to standard error or --report, with exit status 4.
test_tab_separated_texts_that_cannot_come_back() {
  local T="$WORK/tabs.psw"
  q new "$T"
  q add-category "$T" Tabs
  ACCOUNT_PW=$'zq\tzq' q add-account "$T" Tabs site --url http://u --remark note --ask-password
  expect 0
  q add-account "$T" Tabs plain
  q add-account "$T" Tabs lf --remark $'one\ntwo'
  q export "$T" "$WORK/tabs.txt"
  expect 1 ""
  expect_err "Tabs / site: the password"
  expect_err "--format xml"
  expect_err "nothing was exported"
  case "$ERR" in *zq*|*lf*) fail "the refusal names a password or a text that comes back: $ERR" ;; esac
  [ -e "$WORK/tabs.txt" ] && fail "a refused export left a file"
  q export "$T" "$WORK/tabs.xml"
  expect 0
  # What an older export (or another program) wrote: the shifted line is refused.
  printf 'Tabs\r\n\tsite\t\tpa\tss\thttp://u\tnote\r\n\tplain\t\t\t\t\r\n' >"$WORK/old.txt"
  q import "$DB" "$WORK/old.txt"
  expect 4 "$(counts 1 0 0 1)"$'\n  1: incomplete or malformed entry'
  [ "$ERR" = 'line 2: Tabs / site: not taken: 7 fields where an account line has 6 (a TAB inside a text; the fields would have shifted)' ] ||
    fail "the refused line's note: $ERR"
  q ls "$DB" Tabs
  expect 0 plain
  # The same notes in a file of the user's own, nothing on standard error; all kept: 0.
  q import "$DB" "$WORK/old.txt" --report "$WORK/report.txt"
  expect 4
  [ -z "$ERR" ] || fail "--report: standard error: $ERR"
  [ "$(stat -c %a "$WORK/report.txt")" = 600 ] || fail "the report is not owner-only"
  grep -q '^line 2: Tabs / site: not taken: 7 fields' "$WORK/report.txt" || fail "the report file: $(cat "$WORK/report.txt")"
  grep -q '^line 3: Tabs / plain: not taken: an identical account' "$WORK/report.txt" || fail "identical not named"
  snapshot
  q import "$DB" "$WORK/tabs.xml" --report "$WORK/nofolder/report.txt"
  expect 1
  expect_err "nothing was imported"
  unchanged
  q import "$T" "$WORK/tabs.xml"
  expect 0 "$(counts 0 3 0 0)"
}

setup
test_export_tsv_bytes
test_export_keeps_an_existing_file_without_force
test_export_xml_is_well_formed
test_reimport_adds_nothing
test_other_keepers_formats
test_folders_become_categories
test_new_suffix_over_three_imports
test_suffixed_category_order
test_csv_table
test_refused_files
test_tab_separated_texts_that_cannot_come_back

finish "exchange command"
