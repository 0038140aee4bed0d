#!/usr/bin/env bash
# quillet-cli writing into a folder that takes no new file (root's folder holding files
# of user 65534), run as user 65534: each message tells what became of the file, and
# the file is in that state afterwards. Needs root to act as user 65534; skipped
# otherwise. Usage: closed_folder_cli_test.sh QUILLET_CLI
set -u

CLI=$(realpath "${1:?usage: closed_folder_cli_test.sh QUILLET_CLI}")
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root to act as user 65534"
  exit 0
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 0755 "$WORK"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

SETTINGS=$WORK/settings
mkdir -m 0700 "$SETTINGS" && chown 65534:65534 "$SETTINGS"
# as_nobody INPUT COMMAND...: runs quillet-cli as user 65534 with INPUT on standard
# input; its standard error lands in $WORK/err, its status in $status.
as_nobody() {
  local input=$1
  shift
  status=0
  printf '%s' "$input" | env LC_ALL=C QUILLET_SETTINGS_DIR="$SETTINGS" \
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$CLI" --password-stdin "$@" 2> "$WORK/err" > /dev/null ||
    status=$?
}
said() { grep -qF -- "$1" "$WORK/err" || fail "$2: said '$(cat "$WORK/err")', not '$1'"; }

DIR=$WORK/closed
mkdir -m 0755 "$DIR"
DB=$DIR/db.psw
printf 'pw\npw\n' | QUILLET_SETTINGS_DIR="$SETTINGS" "$CLI" --password-stdin new --format 1 "$DB" 2> /dev/null
printf 'pw\n' | QUILLET_SETTINGS_DIR="$SETTINGS" "$CLI" --password-stdin add-category "$DB" Bank
printf 'an earlier export\n' > "$DIR/out.txt" && chmod 0644 "$DIR/out.txt"
head -c 5000 /dev/urandom > "$DIR/plain"
printf 'an older file\n' > "$DIR/target"
chown 65534:65534 "$DB" "$DIR/out.txt" "$DIR/plain" "$DIR/target"
cp -p "$DIR/out.txt" "$WORK/out.before"
cp -p "$DIR/target" "$WORK/target.before"

# Export over a file others could read: refused, the file as it was and still 0644.
as_nobody $'pw\n' export --force "$DB" "$DIR/out.txt"
[ "$status" -eq 1 ] || fail "export: status $status"
said "cannot create a file in $DIR (Permission denied); choose another folder ($DIR/out.txt is as it was)" export
cmp -s "$DIR/out.txt" "$WORK/out.before" || fail "export changed the file"
[ "$(stat -c %a "$DIR/out.txt")" = 644 ] || fail "export changed the file's mode"

# Decryption and encryption with --force: refused, the target as it was.
printf 'pw\npw\n' | "$CLI" --password-stdin encrypt-file "$DIR/plain" "$WORK/cipher" && chown 65534 "$WORK/cipher"
as_nobody $'pw\n' decrypt-file --force "$WORK/cipher" "$DIR/target"
said "cannot create a file in $DIR (Permission denied); choose another folder ($DIR/target is as it was)" decrypt-file
as_nobody $'pw\npw\n' encrypt-file --force "$DIR/plain" "$DIR/target"
said "cannot create a file in $DIR (Permission denied); choose another folder ($DIR/target is as it was)" encrypt-file
cmp -s "$DIR/target" "$WORK/target.before" || fail "a file job changed its target"

# A new database: not created, and not called "unchanged".
as_nobody $'pw\npw\n' new --format 1 "$DIR/new.psw"
said "cannot create a file in $DIR (Permission denied); choose another folder (nothing was written)" new
[ ! -e "$DIR/new.psw" ] || fail "new made a file"

# A change to the database: written in place, the previous file copied aside first.
cp "$DB" "$WORK/db.before"
as_nobody $'pw\n' add-category "$DB" More
[ "$status" -eq 0 ] || fail "add-category in place: status $status: $(cat "$WORK/err")"
copies=("$SETTINGS"/in-place-copies/db.psw-*)
cmp -s "${copies[0]}" "$WORK/db.before" || fail "no copy of the previous database in $SETTINGS/in-place-copies"
[ "$(stat -c %a "${copies[0]}")" = 600 ] || fail "the copy is not private"

# A full disk: the save is refused before the file changes, and says so. The disk is
# a small file system in a mount namespace of its own, gone when the command ends.
DISK=$WORK/disk
mkdir -m 0755 "$DISK"
cp "$DB" "$WORK/db.full"
export CLI SETTINGS DISK WORK
unshare -m bash -c '
  mount -t tmpfs -o size=64k,mode=0755 tmpfs "$DISK" || exit 3
  cp "$WORK/db.full" "$DISK/db.psw" && chown 65534:65534 "$DISK/db.psw"
  head -c 1M /dev/zero > "$DISK/filler" 2> /dev/null
  # Accounts are added until one needs more room than is left.
  remark=$(head -c 700 /dev/zero | tr "\0" r)
  for i in $(seq 20); do
    cp "$DISK/db.psw" "$WORK/db.prev"
    status=0
    printf "pw\n" | env LC_ALL=C QUILLET_SETTINGS_DIR="$SETTINGS" setpriv --reuid=65534 --regid=65534 --clear-groups -- \
      "$CLI" --password-stdin add-account --remark "$remark" "$DISK/db.psw" Bank "n$i" 2> "$WORK/err" || status=$?
    [ "$status" -eq 0 ] || break
  done
  [ "$status" -eq 1 ] || echo "status $status" > "$WORK/full.fail"
  cmp -s "$DISK/db.psw" "$WORK/db.prev" || echo "the database changed" >> "$WORK/full.fail"
'
[ $? -eq 3 ] && fail "cannot mount a small file system"
[ ! -e "$WORK/full.fail" ] || fail "full disk: $(cat "$WORK/full.fail")"
said "cannot write $DISK/db.psw (No space left on device); the file on disk is unchanged" "full disk"

[ "$failures" -eq 0 ] && echo ok
exit $((failures > 0))
