#!/usr/bin/env bash
# quillet-cli against lock files and paths that are not plain files, as another user
# (65534) can set them up in a folder that everybody may write: a pipe, another user's
# file or a link in place of the lock file is refused at once with a clear message
# (not waited on for ever); a database or an import file that is a pipe is refused
# like a folder; a database reached through another user's link in a sticky folder
# leaves no lock file there. Every command runs under `timeout`, so that a regression
# fails instead of hanging. Needs root to act as user 65534; skipped otherwise.
# Usage: odd_paths_test.sh QUILLET_CLI
set -u

CLI=$(realpath "${1:?usage: odd_paths_test.sh QUILLET_CLI}")
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root to act as user 65534"
  exit 0
fi
. "$(dirname "$0")/cli_test_support.sh"
chmod 0755 "$WORK"
export QUILLET_SETTINGS_DIR=$WORK/settings LC_ALL=C
mkdir -m 0700 "$QUILLET_SETTINGS_DIR"

# q INPUT ARGS...: quillet-cli with --password-stdin and a short lock wait, at most
# 20 s; leaves OUT, ERR and STATUS (124 when it hung).
q() {
  local input=$1
  shift
  printf '%s' "$input" | timeout 20 "$CLI" --password-stdin --wait 2 "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}
as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }

SHARED=$WORK/shared
mkdir -m 1777 "$SHARED"
DB=$SHARED/db.psw
LOCK=$SHARED/.db.psw.lock
q $'pw\npw\n' new "$DB"
expect 0
cp "$DB" "$WORK/db.before"

# What the other user puts in the lock file's place.
plant() {
  rm -f "$LOCK" "$WORK/elsewhere"
  case $1 in
    pipe) as_other mkfifo "$LOCK" ;;
    foreign) as_other touch "$LOCK" ;;
    link) as_other ln -s "$WORK/elsewhere" "$LOCK" ;;
    folder) as_other mkdir "$LOCK" ;;
  esac
}
for kind in pipe foreign link folder; do
  plant "$kind"
  q $'pw\n' add-category "$DB" Planted
  expect 1
  expect_err "the lock file $LOCK is not a plain file of yours"
  cmp -s "$DB" "$WORK/db.before" || fail "$kind lock: the database changed"
  [ ! -e "$WORK/elsewhere" ] || fail "$kind lock: the link's target was made"
  q $'pw\npw\n' new --force "$DB"
  expect 1
  expect_err "the lock file $LOCK is not a plain file of yours"
  cmp -s "$DB" "$WORK/db.before" || fail "$kind lock: new --force replaced the database"
  # Reading takes no lock.
  q $'pw\n' ls "$DB"
  expect 0
done
rm -rf "$LOCK"
q $'pw\n' add-category "$DB" Mine
expect 0
[ "$(stat -c '%U %F' "$LOCK")" = "root regular empty file" ] || fail "the lock file made again: $(stat -c '%U %F' "$LOCK")"

# A database or an import file that is a pipe: refused before it is opened, as a
# folder is (nobody writes into the pipe, so an open would wait for ever).
mkfifo "$WORK/pipe.psw" "$WORK/pipe.txt"
q $'pw\n' ls "$WORK/pipe.psw"
expect 1
expect_err "cannot read $WORK/pipe.psw: it is not a plain file"
q $'pw\n' add-category "$WORK/pipe.psw" Nothing
expect 1
expect_err "cannot read $WORK/pipe.psw: it is not a plain file"
q $'pw\n' import "$DB" "$WORK/pipe.txt"
expect 1
expect_err "cannot open $WORK/pipe.txt; nothing was imported"
q $'pw\n' import "$DB" "$WORK"
expect 1
expect_err "cannot open $WORK; nothing was imported"

# Another user's link in the sticky folder to a database of this user's elsewhere:
# the command is refused, and nothing is made beside the link or the database.
mkdir -m 0700 "$WORK/own"
q $'pw\npw\n' new "$WORK/own/real.psw"
expect 0
rm -f "$WORK/own/.real.psw.lock"
as_other ln -s "$WORK/own/real.psw" "$SHARED/link.psw"
q $'pw\n' add-category "$SHARED/link.psw" Through
[ "$STATUS" -ne 0 ] && [ "$STATUS" -ne 124 ] || fail "a change through another user's link: status $STATUS"
[ ! -e "$SHARED/.link.psw.lock" ] || fail "a lock file was made beside another user's link"
[ ! -e "$WORK/own/.real.psw.lock" ] || fail "a lock file was made beside the database"

finish "odd path"
