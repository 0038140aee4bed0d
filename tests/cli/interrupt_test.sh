#!/usr/bin/env bash
# Ctrl+C (SIGINT) or SIGTERM in the middle of encrypt-file or decrypt-file of a
# 256 MiB file: quillet-cli ends by that signal, and the target's folder is exactly
# as it was (an existing target byte for byte, no new, partial or temporary file).
# Usage: interrupt_test.sh QUILLET_CLI
set -u
set -m  # background jobs as a terminal starts them: SIGINT is not ignored

CLI=${1:?usage: interrupt_test.sh QUILLET_CLI}
. "$(dirname "$0")/cli_test_support.sh"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; kill -CONT "$pid" 2>/dev/null; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

SIZE=$((256 * 1048576))
mkdir "$WORK/in" "$WORK/out"
truncate -s "$SIZE" "$WORK/in/plain"
printf 'previous content\n' >"$WORK/out/old"
cp "$WORK/out/old" "$WORK/expected-old"

# Bytes the process has written so far (its own count, no child process needed).
written() {
  local key value
  while read -r key value; do
    if [ "$key" = "wchar:" ]; then
      echo "$value"
      return
    fi
  done <"/proc/$1/io" 2>/dev/null
  echo -1
}

# Waits up to $2 seconds for process $1 to end; its exit status, or 255 after
# killing it when it did not end.
wait_for_exit() {
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" | cut -c1)" != Z ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill -KILL "$1" 2>/dev/null
      wait "$1" 2>/dev/null
      return 255
    fi
    sleep 0.05
  done
  wait "$1"
}

# Starts `quillet-cli COMMAND SOURCE TARGET --force`, holds it once it has written a few
# mebibytes but not the whole file, sends SIGNAL, and returns the exit status.
interrupt_job() {
  local signal=$1 command=$2 source=$3 target=$4
  "$CLI" --password-stdin "$command" "$source" "$target" --force <<<"pass word" 2>"$WORK/stderr" &
  pid=$!
  local deadline=$((SECONDS + 60)) w
  while :; do
    w=$(written "$pid")
    if [ "$w" -ge $((8 * 1048576)) ]; then
      kill -STOP "$pid"
      break
    fi
    if [ "$w" -lt 0 ] || [ "$SECONDS" -ge "$deadline" ]; then
      fail "$command ended or stalled before it could be interrupted"
      wait_for_exit "$pid" 1
      pid=""
      return 255
    fi
    sleep 0.005
  done
  w=$(written "$pid")
  [ "$w" -lt "$SIZE" ] || fail "$command had written everything ($w bytes) when it was held"
  kill "-$signal" "$pid"
  kill -CONT "$pid"
  local status
  wait_for_exit "$pid" 60
  status=$?
  pid=""
  return "$status"
}

listing() { (cd "$1" && find . -printf '%p %s\n' | sort); }

# Ctrl+C while encrypting over an existing target.
before=$(listing "$WORK/out")
interrupt_job INT encrypt-file "$WORK/in/plain" "$WORK/out/old"
status=$?
[ "$status" -eq 130 ] || fail "encrypt-file after SIGINT: exit status $status, expected 130 (ended by SIGINT)"
[ "$(listing "$WORK/out")" = "$before" ] || fail "encrypt-file after SIGINT changed the folder: $(listing "$WORK/out")"
cmp -s "$WORK/out/old" "$WORK/expected-old" || fail "encrypt-file after SIGINT changed the existing target"
grep -q "interrupted" "$WORK/stderr" || fail "encrypt-file after SIGINT said nothing: $(cat "$WORK/stderr")"

# SIGTERM while decrypting into a new target.
printf 'pass word\n' | "$CLI" --password-stdin encrypt-file "$WORK/in/plain" "$WORK/in/cipher" ||
  fail "encrypting the test file"
interrupt_job TERM decrypt-file "$WORK/in/cipher" "$WORK/out/new"
status=$?
[ "$status" -eq 143 ] || fail "decrypt-file after SIGTERM: exit status $status, expected 143 (ended by SIGTERM)"
[ "$(listing "$WORK/out")" = "$before" ] || fail "decrypt-file after SIGTERM changed the folder: $(listing "$WORK/out")"

finish "interrupt"
