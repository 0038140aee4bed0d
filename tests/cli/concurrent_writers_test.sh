#!/usr/bin/env bash
# Pairs of quillet-cli writers started at the same moment on one database: each
# writer makes a change of its own (add-account, edit, move-down or import), and
# afterwards every change reported as done must be in the file and every change
# reported as failed must not be. Prints the figures: pairs, successes reported,
# changes found, changes lost, failures whose change is there anyway.
# Usage: concurrent_writers_test.sh QUILLET_CLI [PAIRS]
set -u

CLI=${1:?usage: concurrent_writers_test.sh QUILLET_CLI [PAIRS]}
PAIRS=${2:-200}
WORK=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
DB="$WORK/vault.psw"
PW='Pair-Pa55'
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

KINDS=(add edit move import)
# The kind of writer w (pair w/2): the two writers of the pairs run through all
# sixteen combinations of kinds.
kind=()
for ((pair = 0; pair < PAIRS; ++pair)); do
  kind+=("${KINDS[$((pair % 4))]}" "${KINDS[$(((pair / 4) % 4))]}")
done

# The database before the writers: a category "Edit" with an account per editing
# writer, and a category "M<w>" holding x then y per moving writer, made by one import.
setup=$WORK/setup.txt
{
  printf 'Added\r\n\tseed\t\t\t\t\r\n'
  printf 'Edit\r\n'
  for ((w = 0; w < 2 * PAIRS; ++w)); do
    if [ "${kind[w]}" = edit ]; then printf '\te%d\told\t\t\t\r\n' "$w"; fi
  done
  for ((w = 0; w < 2 * PAIRS; ++w)); do
    if [ "${kind[w]}" = move ]; then printf 'M%d\r\n\tx\t\t\t\t\r\n\ty\t\t\t\t\r\n' "$w"; fi
  done
} >"$setup"
printf '%s\n%s\n' "$PW" "$PW" | "$CLI" --password-stdin new --format 1 "$DB" 2>/dev/null || fail "cannot create the database"
printf '%s\n' "$PW" | "$CLI" --password-stdin import "$DB" "$setup" >/dev/null 2>&1 || fail "cannot set up the database"

# Writer w's change.
write() {
  local w=$1
  case "${kind[w]}" in
    add) "$CLI" --password-stdin add-account "$DB" Added "a$w" <<<"$PW" ;;
    edit) "$CLI" --password-stdin edit "$DB" Edit "e$w" --user "by$w" <<<"$PW" ;;
    move) "$CLI" --password-stdin move-down "$DB" "M$w" x <<<"$PW" ;;
    import)
      printf 'I%d\r\n\ti%d\tu\t\t\t\r\n' "$w" "$w" >"$WORK/import$w.txt"
      "$CLI" --password-stdin import "$DB" "$WORK/import$w.txt" <<<"$PW"
      ;;
  esac
}

declare -A status
for ((pair = 0; pair < PAIRS; ++pair)); do
  a=$((2 * pair))
  b=$((a + 1))
  write "$a" >/dev/null 2>"$WORK/err$a" &
  pids=($!)
  write "$b" >/dev/null 2>"$WORK/err$b" &
  pids+=($!)
  wait "${pids[0]}"
  status[$a]=$?
  wait "${pids[1]}"
  status[$b]=$?
  pids=()
done

# The file afterwards, as tab-separated text: "category" lines, then
# "<TAB>name<TAB>user<TAB>password<TAB>url<TAB>remark" lines.
printf '%s\n' "$PW" | "$CLI" --password-stdin export "$DB" "$WORK/after.txt" >/dev/null 2>&1 || fail "cannot export the result"
declare -A user order
# (Tabs become a separator that is not white space, so that empty fields count.)
while IFS=$'\037' read -r category name account _; do
  if [ -n "$category" ]; then
    current=$category
  else
    user["$current/$name"]=$account
    order[$current]+="$name "
  fi
done < <(tr -d '\r' <"$WORK/after.txt" | tr '\t' '\037')

# Whether writer w's change is in the file.
applied() {
  local w=$1
  case "${kind[w]}" in
    add) [ -n "${user[Added/a$w]+set}" ] ;;
    edit) [ "${user[Edit/e$w]-}" = "by$w" ] ;;
    move) [ "${order[M$w]-}" = "y x " ] ;;
    import) [ "${user[I$w/i$w]-}" = u ] ;;
  esac
}

reported=0 found=0 lost=0 phantom=0 busy=0
for ((w = 0; w < 2 * PAIRS; ++w)); do
  if applied "$w"; then found=$((found + 1)); fi
  if [ "${status[$w]}" = 0 ]; then
    reported=$((reported + 1))
    applied "$w" || { lost=$((lost + 1)); fail "writer $w (${kind[w]}) reported success, its change is not in the file"; }
  else
    busy=$((busy + 1))
    applied "$w" && { phantom=$((phantom + 1)); fail "writer $w (${kind[w]}) reported failure, its change is in the file: $(cat "$WORK/err$w")"; }
  fi
done
echo "pairs $PAIRS, writers $((2 * PAIRS)), successes reported $reported, changes found $found," \
  "lost $lost, failures reported $busy, failed but written $phantom"
# The setup's own accounts are all still there.
[ -n "${user[Added/seed]+set}" ] || fail "the seed account is gone"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all passed"
