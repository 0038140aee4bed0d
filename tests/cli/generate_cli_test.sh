#!/usr/bin/env bash
# Runs quillet-cli generate: the default classes and length, each class option, the
# count, one character of each class asked for unless --no-each-class, and lengths
# outside 1-32 as usage errors.
# Usage: generate_cli_test.sh QUILLET_CLI
set -u

CLI=${1:?usage: generate_cli_test.sh QUILLET_CLI}
. "$(dirname "$0")/cli_test_support.sh"

# check ARGS... -- COUNT LENGTH REGEX: prints COUNT lines of LENGTH characters, each
# matching REGEX (a whole-line class).
check() {
  local args=()
  while [ "$1" != "--" ]; do args+=("$1"); shift; done
  shift
  local count=$1 length=$2 regex=$3 out status
  out=$("$CLI" generate "${args[@]}" 2>/dev/null)
  status=$?
  [ "$status" = 0 ] || { fail "generate ${args[*]}: status $status"; return; }
  [ "$(printf '%s\n' "$out" | wc -l)" = "$count" ] || fail "generate ${args[*]}: not $count lines"
  local problems
  problems=$(printf '%s\n' "$out" | RE="^${regex}+\$" LC_ALL=C awk -v n="$length" \
    'length($0) != n || $0 !~ ENVIRON["RE"] { print "\"" $0 "\"" }')
  [ -z "$problems" ] || fail "generate ${args[*]}: lines of another length or with other characters: $problems"
}

# The 32 punctuation marks of ASCII, as a bracket expression.
OTHER='[]!"#$%&'"'"'()*+,./:;<=>?@[\\^_`{|}~-]'

check -- 1 16 '[0-9A-Za-z]'
check --count 200 -- 200 16 '[0-9A-Za-z]'
check --digits --length 32 --count 50 -- 50 32 '[0-9]'
check --lower --length 1 --count 50 -- 50 1 '[a-z]'
check --upper --digits --length 8 --count 50 -- 50 8 '[0-9A-Z]'
check --other --length 32 --count 100 -- 100 32 "$OTHER"

# Every punctuation mark comes out in time, and never a space.
all=$("$CLI" generate --other --length 32 --count 200 | fold -w1 | LC_ALL=C sort -u | tr -d '\n')
[ "$all" = '!"#$%&'"'"'()*+,-./:;<=>?@[\]^_`{|}~' ] || fail "--other gave the marks '$all'"

# lacking CLASSES... < lines: counts the lines that miss one of the bracket expressions.
lacking() {
  local n=0 line c
  while IFS= read -r line; do
    for c in "$@"; do
      if ! printf '%s' "$line" | LC_ALL=C grep -q -- "$c"; then n=$((n + 1)); break; fi
    done
  done
  echo "$n"
}
CLASSES=('[0-9]' '[a-z]' '[A-Z]' "$OTHER")

# Four classes in four characters: about nine passwords in ten would miss one if each
# character were drawn alone; asked for every class, none may.
missing=$("$CLI" generate --digits --lower --upper --other --length 4 --count 200 | lacking "${CLASSES[@]}")
[ "$missing" = 0 ] || fail "generate with four classes: $missing of 200 passwords lack a class"
missing=$("$CLI" generate --count 200 --length 3 | lacking "${CLASSES[@]:0:3}")
[ "$missing" = 0 ] || fail "generate with the default classes: $missing of 200 passwords lack a class"
# Shorter than the number of classes: still the length asked for, from the classes asked.
check --digits --lower --upper --other --length 2 --count 20 -- 20 2 "([0-9A-Za-z]|$OTHER)"
# Turned off, the classes are drawn alike, and some passwords miss one.
missing=$("$CLI" generate --digits --lower --upper --other --length 4 --count 200 --no-each-class |
  lacking "${CLASSES[@]}")
[ "$missing" -gt 0 ] || fail "generate --no-each-class: every password held every class"
"$CLI" generate --help | grep -q -- "--no-each-class" || fail "generate --help does not name --no-each-class"

# Two runs started together, within one second, do not repeat each other.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for attempt in 1 2 3; do
  start=$(date +%s)
  "$CLI" generate --count 5 >"$work/a" &
  "$CLI" generate --count 5 >"$work/b" &
  wait
  [ "$(date +%s)" = "$start" ] && break
done
[ -s "$work/a" ] && ! cmp -s "$work/a" "$work/b" || fail "two runs in one second gave the same passwords"

for bad in "--length 0" "--length 33" "--length -1" "--length x" "--count 0"; do
  # shellcheck disable=SC2086
  "$CLI" generate $bad >/dev/null 2>&1
  status=$?
  [ "$status" = 2 ] || fail "generate $bad: status $status, expected 2"
done

finish "generate"
