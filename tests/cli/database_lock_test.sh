#!/usr/bin/env bash
# The write lock of a database as quillet-cli takes it: a writer waits while another
# program holds the lock and gives up after --wait with exit status 3, writing
# nothing; readers are not held up; a lock ends with its holder, whether that ends
# normally, with an error, by SIGTERM or by kill -9.
# Usage: database_lock_test.sh QUILLET_CLI
set -u

CLI=${1:?usage: database_lock_test.sh QUILLET_CLI}
. "$(dirname "$0")/cli_test_support.sh"
holder=""
cleanup() {
  if [ -n "$holder" ]; then kill -KILL "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
DB="$WORK/vault.psw"
LOCK="$WORK/.vault.psw.lock"
PW='Lock-Pa55'

# q INPUT ARGS...: runs quillet-cli with --password-stdin; leaves OUT, ERR and STATUS.
q() {
  run_cli "$@"
}

lock_is_free() { flock -n "$LOCK" true; }

# Another program holding the lock: one process (the subshell becomes `sleep`), so
# that killing it ends the lock.
hold_lock() {
  (
    exec 9>"$LOCK"
    flock -x 9
    exec sleep 120
  ) &
  holder=$!
  local deadline=$((SECONDS + 20))
  while lock_is_free; do
    [ "$SECONDS" -lt "$deadline" ] || { fail "the holder never took the lock"; return; }
    sleep 0.01
  done
}

end_holder() {  # end_holder SIGNAL
  kill "-$1" "$holder"
  wait "$holder" 2>/dev/null
  holder=""
}

q "$PW"$'\n'"$PW"$'\n' new --format 1 "$DB"
expect 0
q "$PW"$'\n' add-category "$DB" Web
expect 0
[ "$(stat -c '%a %s' "$LOCK")" = "600 0" ] || fail "the lock file is not private and empty: $(stat -c '%a %s' "$LOCK")"

test_busy() {
  hold_lock
  cp "$DB" "$WORK/before"
  local start=$SECONDS
  q "$PW"$'\n' --wait 1 add-category "$DB" Late
  expect 3
  case "$ERR" in *"is in use"*"nothing was written"*) ;; *) fail "busy message: $ERR" ;; esac
  [ $((SECONDS - start)) -lt 10 ] || fail "the writer waited $((SECONDS - start)) s instead of 1"
  printf 'Web\r\n\tx\t\t\t\t\r\n' >"$WORK/none.txt"
  for command in "import $DB $WORK/none.txt" "edit $DB Web x --url u" "new $DB --force" "passwd $DB"; do
    # shellcheck disable=SC2086
    q "$PW"$'\n'"$PW"$'\n' --wait 0 $command
    expect 3
  done
  cmp -s "$DB" "$WORK/before" || fail "a busy writer changed the file"
  # Readers do not wait.
  q "$PW"$'\n' ls "$DB"
  expect 0
  [ "$OUT" = Web ] || fail "ls under a held lock: $OUT"
  q "$PW"$'\n' export "$DB" "$WORK/export.txt"
  expect 0
  end_holder KILL
}

test_waits_for_the_holder() {
  hold_lock
  (sleep 1 && kill -TERM "$holder") &
  local start=$SECONDS
  q "$PW"$'\n' add-category "$DB" Patient
  expect 0
  wait
  holder=""
  q "$PW"$'\n' ls "$DB"
  [ "$OUT" = $'Web\nPatient' ] || fail "the waiting writer's change: $OUT"
}

# A quillet-cli that ends while it holds the lock, by SIGTERM or kill -9, in the
# middle of an import into a large database: the file is the version before it, and
# the next writer goes on at once.
test_holder_killed() {
  local signal=$1 attempt pid seen
  awk 'BEGIN { printf "Big\r\n"; for (i = 0; i < 40000; i++) printf "\tacc%d\tuser%d\t\t\t\r\n", i, i }' >"$WORK/big.txt"
  printf 'Small\r\n\tone\t\t\t\t\r\n' >"$WORK/small.txt"
  q "$PW"$'\n' import "$DB" "$WORK/big.txt"
  expect 0
  for attempt in 1 2 3 4 5; do
    cp "$DB" "$WORK/before"
    printf '%s\n' "$PW" | "$CLI" --password-stdin import "$DB" "$WORK/small.txt" >/dev/null 2>&1 &
    pid=$!
    seen=0
    while kill -0 "$pid" 2>/dev/null; do
      if ! lock_is_free; then
        kill "-$signal" "$pid"
        seen=1
        break
      fi
    done
    wait "$pid" 2>/dev/null
    if [ "$seen" = 1 ]; then
      if ! cmp -s "$DB" "$WORK/before"; then  # the rename came before the signal
        q "$PW"$'\n' ls "$DB" Small
        [ "$OUT" = one ] || fail "$signal: the file is neither the version before nor the one after"
      fi
      local start=$SECONDS
      q "$PW"$'\n' --wait 0 add-category "$DB" "After$signal"
      expect 0
      [ $((SECONDS - start)) -lt 10 ] || fail "$signal: the next writer waited"
      return
    fi
  done
  fail "$signal: never caught the import holding the lock"
}

test_released_after_errors() {
  q "$PW"$'\n' rm "$DB" Web nobody
  expect 1
  q 'wrong'$'\n' add-category "$DB" X
  expect 1
  q "$PW"$'\n' add-category "$WORK/mistyped.psw" X
  expect 1
  [ ! -e "$WORK/.mistyped.psw.lock" ] || fail "a lock file was left beside a database that does not exist"
  lock_is_free || fail "the lock outlived a failed command"
  q "$PW"$'\n' --wait 0 add-category "$DB" AfterErrors
  expect 0
}

test_busy
test_waits_for_the_holder
test_released_after_errors
test_holder_killed TERM
test_holder_killed KILL

finish lock
