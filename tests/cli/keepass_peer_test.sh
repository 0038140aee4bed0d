#!/usr/bin/env bash
# Moves accounts between quillet-cli and a real peer, keepassxc-cli, both ways:
# - our KeePass XML imported by the peer gives the same groups, titles, user names,
#   passwords, URLs and notes (Chinese, quotes, commas and line breaks included), and
#   the peer's own XML export of it imports back adding nothing;
# - a database the peer builds (nested groups, entries of the root group) exported by
#   the peer as XML and as CSV imports into the same tree of categories, and our
#   KeePass XML of that gives the peer back the same tree;
# - the peer's recycle bin stays out of an import, from XML and from CSV alike.
# Exits 77 (skipped) when keepassxc-cli is not installed.
# Usage: keepass_peer_test.sh QUILLET_CLI
set -u

CLI=${1:?usage: keepass_peer_test.sh QUILLET_CLI}
if ! command -v keepassxc-cli >/dev/null 2>&1; then
  echo "SKIP: keepassxc-cli is not installed (scripts/install-deps.sh installs the keepassxc package)"
  exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" QUILLET_SETTINGS_DIR="$WORK/home/quillet"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
PW='Db-Pa55-secret'
KPW='peer-pw'
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# q ARGS...: quillet-cli with the database password (and ACCOUNT_PW) on standard input;
# its exit status must be STATUS_WANTED (0 unless set).
q() {
  printf '%s\n%s\n' "$PW" "${ACCOUNT_PW:-}" | timeout 60 "$CLI" --password-stdin "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  OUT=$(cat "$WORK/out")
  [ "$STATUS" = "${STATUS_WANTED:-0}" ] || fail "quillet-cli $*: status $STATUS: $(cat "$WORK/err")"
}

# k COMMAND ARGS...: keepassxc-cli with its database password (and INPUT) on standard
# input; its output lands in $WORK/kout.
k() {
  local command=$1
  shift
  printf '%s\n%s' "$KPW" "${INPUT:-}" | timeout 60 keepassxc-cli "$command" -q "$@" >"$WORK/kout" 2>"$WORK/kerr"
  local status=$?
  [ "$status" = 0 ] || fail "keepassxc-cli $command: status $status: $(cat "$WORK/kerr")"
}

# Every account of a Quillet database, one line per text line: "CATEGORY/NAME<TAB>N<TAB>line",
# the fields in the order name, user name, password, URL, remark.
quillet_dump() {
  local db=$1 category account
  q ls "$db"
  while IFS= read -r category; do
    q ls "$db" "$category"
    while IFS= read -r account; do
      [ -n "$account" ] || continue
      q show "$db" "$category" "$account" --show-password
      printf '%s\n' "$OUT" | tail -n +2 | cut -c11- | tr -d '\r' |
        awk -v key="$category/$account" '{ printf "%s\t%d\t%s\n", key, NR, $0 }'
    done <<<"$OUT"
  done <<<"$OUT"
}

# The same for a peer database; entries of the root group are filed under ROOT_NAME.
peer_dump() {
  local kdbx=$1 root=$2 path group
  k ls -R -f "$kdbx"
  mv "$WORK/kout" "$WORK/paths"
  while IFS= read -r path; do
    case "$path" in */ | */"[empty]" | "") continue ;; esac
    group=${path%/*}
    [ "$group" = "$path" ] && group=$root
    k show -s -a Title -a UserName -a Password -a URL -a Notes "$kdbx" "$path"
    awk -v key="$group/${path##*/}" '{ printf "%s\t%d\t%s\n", key, NR, $0 }' "$WORK/kout"
  done <"$WORK/paths"
}

same_tree() {  # same_tree WHAT EXPECTED_DUMP ACTUAL_DUMP
  if ! diff <(sort "$2") <(sort "$3") >"$WORK/diff"; then
    fail "$1: the trees differ"$'\n'"$(cat "$WORK/diff")"
  fi
  [ -s "$2" ] || fail "$1: nothing to compare"
}

test_quillet_to_peer() {
  local db="$WORK/ours.psw"
  q new --format 1 "$db"
  q add-category "$db" 邮箱
  ACCOUNT_PW='p,"<&>中' q add-account "$db" 邮箱 home --user 'me, "I"' --url 'http://m.example/?a=1&b=2' \
    --remark $'第一行\nsecond, "quoted" line\n  indented' --ask-password
  ACCOUNT_PW='' q add-account "$db" 邮箱 work --ask-password
  q add-category "$db" 'Bank & Co'
  ACCOUNT_PW='1234' q add-account "$db" 'Bank & Co' 卡 --user 用户 --ask-password
  q add-category "$db" Empty
  q export "$db" "$WORK/ours.xml" --format keepass-xml
  INPUT="$KPW"$'\n' k import -p "$WORK/ours.xml" "$WORK/ours.kdbx"
  k ls -R -f "$WORK/ours.kdbx"
  grep -qx 'Empty/' "$WORK/kout" || fail "the empty category is no group of the peer's: $(cat "$WORK/kout")"
  quillet_dump "$db" >"$WORK/expected"
  peer_dump "$WORK/ours.kdbx" Root >"$WORK/actual"
  same_tree "Quillet to the peer" "$WORK/expected" "$WORK/actual"

  # What the peer writes of it comes back adding nothing.
  cp "$db" "$WORK/before.psw"
  k export -f xml "$WORK/ours.kdbx"
  mv "$WORK/kout" "$WORK/back.xml"
  q import "$db" "$WORK/back.xml"
  [ "$(head -4 "$WORK/out")" = $'added: 0\nskipped as identical: 3\nadded with "_NEW": 0\nnot taken: 0' ] ||
    fail "the peer's export of our file added something: $OUT"
  cmp -s "$db" "$WORK/before.psw" || fail "importing the peer's export rewrote the database"

  # A remark typed in the window breaks lines with CR LF: the peer keeps its line breaks (as LF).
  ACCOUNT_PW='' q add-account "$db" 邮箱 crlf --remark $'one\r\ntwo' --ask-password
  q export "$db" "$WORK/crlf.xml" --format keepass-xml --category 邮箱 --account crlf
  INPUT="$KPW"$'\n' k import -p "$WORK/crlf.xml" "$WORK/crlf.kdbx"
  k show -a Notes "$WORK/crlf.kdbx" 邮箱/crlf
  [ "$(cat "$WORK/kout")" = $'one\ntwo' ] || fail "the peer lost a CR LF line break: $(od -c "$WORK/kout")"
}

test_peer_to_quillet() {
  local kdbx="$WORK/theirs.kdbx"
  INPUT="$KPW"$'\n' k db-create -p -t 100 "$kdbx" 
  k mkdir "$kdbx" Work 
  k mkdir "$kdbx" Work/Sub 
  k mkdir "$kdbx" 中文组 
  INPUT=$'r,oot\n' k add -p -u root "$kdbx" top 
  INPUT=$'sec,"ret\n' k add -p -u 'us,er' --url 'http://x.example/?a=1&b=2' \
    --notes $'line1\nline2 "q", 中文' "$kdbx" Work/mail 
  INPUT=$'密码中文\n' k add -p -u 用户 --notes '  spaced  ' "$kdbx" Work/Sub/深 
  INPUT=$'\n' k add -p --url 'https://n.example' "$kdbx" 中文组/note 
  local root
  k export -f xml "$kdbx"
  root=$(xmllint --xpath 'string(/KeePassFile/Root/Group/Name)' "$WORK/kout")
  [ -n "$root" ] || fail "the peer's root group has no name"
  peer_dump "$kdbx" "$root" >"$WORK/expected"
  local format
  for format in xml csv; do
    k export -f "$format" "$kdbx"
    mv "$WORK/kout" "$WORK/theirs.$format"
    q new --format 1 "$WORK/from-$format.psw"
    q import "$WORK/from-$format.psw" "$WORK/theirs.$format"
    [ "$(head -4 "$WORK/out")" = $'added: 4\nskipped as identical: 0\nadded with "_NEW": 0\nnot taken: 0' ] ||
      fail "the peer's $format export: $OUT"
    quillet_dump "$WORK/from-$format.psw" >"$WORK/actual"
    same_tree "the peer's $format export to Quillet" "$WORK/expected" "$WORK/actual"
  done

  # And back: the peer reads our KeePass XML of it as the same tree of groups, nested
  # groups and root entries in their places, in its listing and in its own XML.
  q export "$WORK/from-xml.psw" "$WORK/again.xml" --format keepass-xml
  INPUT="$KPW"$'\n' k import -p "$WORK/again.xml" "$WORK/again.kdbx"
  k ls -R -f "$kdbx"
  mv "$WORK/kout" "$WORK/tree-before"
  k ls -R -f "$WORK/again.kdbx"
  diff "$WORK/tree-before" "$WORK/kout" >"$WORK/diff" || fail "the peer's tree after Quillet differs: $(cat "$WORK/diff")"
  peer_dump "$WORK/again.kdbx" "$root" >"$WORK/actual"
  same_tree "the peer's tree through Quillet" "$WORK/expected" "$WORK/actual"
  local group_paths='//Group[not(ancestor::DeletedObjects)]/Name'
  k export -f xml "$kdbx"
  xmllint --xpath "$group_paths" "$WORK/kout" >"$WORK/groups-before"
  k export -f xml "$WORK/again.kdbx"
  xmllint --xpath "$group_paths" "$WORK/kout" >"$WORK/groups-after"
  diff "$WORK/groups-before" "$WORK/groups-after" >"$WORK/diff" ||
    fail "the peer's XML groups after Quillet differ: $(cat "$WORK/diff")"
}

# KeePassXC's table carries its recycle bin as groups "Root/Recycle Bin/...": left
# out, as the XML's recycle bin is, and named in the report.
test_peer_recycle_bin() {
  local kdbx="$WORK/bin.kdbx"
  INPUT="$KPW"$'\n' k db-create -p -t 100 "$kdbx"
  INPUT=$'kept\n' k add -p "$kdbx" keep
  INPUT=$'gone\n' k add -p "$kdbx" old
  k rm "$kdbx" old
  local format
  for format in xml csv; do
    k export -f "$format" "$kdbx"
    mv "$WORK/kout" "$WORK/bin.$format"
    q new "$WORK/bin-$format.psw"
    STATUS_WANTED=4 q import "$WORK/bin-$format.psw" "$WORK/bin.$format"
    grep -q '^left out from the recycle bin: 1$' "$WORK/out" || fail "$format: the recycle bin is not counted: $OUT"
    grep -q ' / old: left out: in the recycle bin$' "$WORK/err" || fail "$format: old is not named: $(cat "$WORK/err")"
    q ls "$WORK/bin-$format.psw"
    [ "$OUT" = "$(xmllint --xpath 'string(/KeePassFile/Root/Group/Name)' "$WORK/bin.xml")" ] ||
      fail "$format: the categories: $OUT"
  done
}

# One-time codes and custom strings move both ways: a peer database made from a
# KeePass XML with an "otp" URI, the older "TOTP Seed"/"TOTP Settings" pair and
# custom strings (one protected) is exported by the peer, imported into a format-2
# database (the codes agree with the peer's at the same moment, the strings become
# extra fields with their protection), exported by us and imported by the peer,
# which then shows the same codes and strings.
test_peer_otp_and_fields() {
  cat >"$WORK/otp-src.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<KeePassFile><Meta><Generator>test</Generator></Meta><Root><Group><UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID><Name>Root</Name>
<Entry><UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
<String><Key>Title</Key><Value>bank</Value></String>
<String><Key>UserName</Key><Value>me</Value></String>
<String><Key>Password</Key><Value ProtectInMemory="True">pw</Value></String>
<String><Key>otp</Key><Value ProtectInMemory="True">otpauth://totp/Bank:me?secret=JBSWY3DPEHPK3PXPGEZDGNBV&amp;period=60&amp;digits=8&amp;algorithm=SHA256&amp;issuer=Bank</Value></String>
<String><Key>PIN</Key><Value ProtectInMemory="True">4931</Value></String>
<String><Key>Branch</Key><Value>北区, 2楼</Value></String>
</Entry>
<Entry><UUID>AAAAAAAAAAAAAAAAAAAAAw==</UUID>
<String><Key>Title</Key><Value>legacy</Value></String>
<String><Key>TOTP Seed</Key><Value ProtectInMemory="True">GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ</Value></String>
<String><Key>TOTP Settings</Key><Value>30;8</Value></String>
</Entry>
</Group></Root></KeePassFile>
XML
  INPUT="$KPW"$'\n' k import -p "$WORK/otp-src.xml" "$WORK/otp.kdbx"
  k export -f xml "$WORK/otp.kdbx"
  mv "$WORK/kout" "$WORK/otp-peer.xml"
  q new "$WORK/otp.psw" --kdf-memory 19 --kdf-passes 2
  q import "$WORK/otp.psw" "$WORK/otp-peer.xml"
  q show "$WORK/otp.psw" Root bank
  grep -qF 'Field:    PIN = ********  (protected)' "$WORK/out" || fail "PIN is not a protected field: $OUT"
  grep -qF 'Field:    Branch = 北区, 2楼' "$WORK/out" || fail "Branch is not a field: $OUT"
  grep -q '^Remark:   $' "$WORK/out" || fail "the strings went to the remark: $OUT"

  # same_codes KDBX ENTRY PSW CATEGORY ACCOUNT: the peer's code now is ours of a
  # moment around it (a period may turn over between the two).
  same_codes() {
    local before after peer
    before=$(date +%s)
    k show -t "$1" "$2"
    peer=$(cat "$WORK/kout")
    after=$(date +%s)
    q totp "$3" "$4" "$5" --at "$before"
    local ours1=$OUT
    q totp "$3" "$4" "$5" --at "$after"
    [ -n "$peer" ] && { [ "$peer" = "$ours1" ] || [ "$peer" = "$OUT" ]; } ||
      fail "$2: the peer's code '$peer', ours '$ours1'/'$OUT'"
  }
  same_codes "$WORK/otp.kdbx" bank "$WORK/otp.psw" Root bank
  same_codes "$WORK/otp.kdbx" legacy "$WORK/otp.psw" Root legacy

  q export "$WORK/otp.psw" "$WORK/otp-ours.xml" --format keepass-xml
  INPUT="$KPW"$'\n' k import -p "$WORK/otp-ours.xml" "$WORK/otp-back.kdbx"
  same_codes "$WORK/otp-back.kdbx" bank "$WORK/otp.psw" Root bank
  same_codes "$WORK/otp-back.kdbx" legacy "$WORK/otp.psw" Root legacy
  k show --all "$WORK/otp-back.kdbx" bank
  grep -qx 'PIN: PROTECTED' "$WORK/kout" && grep -qx 'Branch: 北区, 2楼' "$WORK/kout" ||
    fail "the peer's strings after Quillet: $(cat "$WORK/kout")"
  k show -s -a PIN "$WORK/otp-back.kdbx" bank
  [ "$(cat "$WORK/kout")" = 4931 ] || fail "the protected string's value: $(cat "$WORK/kout")"
}

test_quillet_to_peer
test_peer_to_quillet
test_peer_otp_and_fields
test_peer_recycle_bin

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all peer exchange tests passed"
