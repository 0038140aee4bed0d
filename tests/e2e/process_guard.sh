#!/usr/bin/env bash
# End to end: while quillet and quillet-cli run, another process of the same user
# cannot read their memory or environment (/proc/PID/mem and the other guarded files
# belong to root), and a crash would leave no core file (core size limit 0).
# Run as root, the programs are started as an unprivileged user, so that "owned by
# root" tells something.
#
# Usage: process_guard.sh <quillet executable or ""> <quillet-cli executable>
set -euo pipefail

quillet=${1:+$(realpath "$1")}
cli=$(realpath "$2")

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() { echo "FAIL: $*" >&2; exit 1; }

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chown 65534:65534 "$work"
fi

# start PROGRAM ARGS...: starts PROGRAM (ended after 60 s at the latest) and leaves
# its process id in PID once it runs. Standard input comes from INPUT, if set.
start() {
  local name
  name=$(basename "$1")
  timeout 60 "${as_user[@]}" "$@" < "${INPUT:-/dev/null}" > "$work/$name.log" 2>&1 &
  local launcher=$!
  pids+=("$launcher")
  PID=
  for _ in $(seq 100); do
    PID=$(pgrep -P "$launcher" || true)
    [ -n "$PID" ] && [ "$(cat "/proc/$PID/comm" 2>/dev/null)" = "${name:0:15}" ] && return 0
    sleep 0.1
  done
  fail "$name did not start: $(cat "$work/$name.log")"
}

core_limit() { awk '/^Max core file size/ { print $5 " " $6 }' "/proc/$1/limits"; }

# check NAME: the program in PID is guarded, as seen from outside.
check() {
  local name=$1 limit=
  for _ in $(seq 100); do  # the program guards itself first thing in main
    limit=$(core_limit "$PID")
    [ "$limit" = "0 0" ] && [ "$(stat -c %u "/proc/$PID/mem")" = 0 ] && break
    sleep 0.1
  done
  [ "$limit" = "0 0" ] || fail "$name: core file size limit is '$limit', not 0"
  [ "$(stat -c %u "/proc/$PID/mem")" = 0 ] || fail "$name: /proc/PID/mem belongs to its user"
  if "${as_user[@]}" cat "/proc/$PID/environ" > /dev/null 2>&1; then
    fail "$name: another process of its user reads its environment"
  fi
  if "${as_user[@]}" dd if="/proc/$PID/mem" bs=1 count=1 skip=4096 > /dev/null 2>&1; then
    fail "$name: another process of its user reads its memory"
  fi
}

# What an unguarded program of the same user looks like, so that the checks above
# cannot pass by accident (a /proc mounted with other owners, a user that is root).
start "$(command -v sleep)" 30
[ "$(stat -c %u "/proc/$PID/mem")" != 0 ] || fail "an unguarded process's /proc/PID/mem already belongs to root"
"${as_user[@]}" cat "/proc/$PID/environ" > /dev/null || fail "an unguarded process's environment is unreadable"

# quillet-cli waiting for the database password.
mkfifo "$work/input"
exec 3<> "$work/input"
INPUT="$work/input" start "$cli" --password-stdin new "$work/vault.psw"
check quillet-cli

# Traced from its start (a debugger that attached before the guard took hold),
# quillet-cli says so and refuses before it reads any password.
if command -v strace > /dev/null; then
  status=0
  out=$(printf 'pw\npw\n' | timeout 30 strace -o /dev/null "$cli" --password-stdin new "$work/traced.psw" 2>&1) || status=$?
  [ "$status" -eq 1 ] || fail "traced quillet-cli exited with $status: $out"
  grep -q "is tracing this process" <<< "$out" || fail "traced quillet-cli said: $out"
  [ ! -e "$work/traced.psw" ] || fail "traced quillet-cli made a database"
else
  echo "skipped the traced run: strace is not installed"
fi

# quillet with its main window up.
if [ -n "$quillet" ]; then
  mkdir "$work/settings"
  printf '[Normal]\nLanguageId=0\n' > "$work/settings/vexil.ini"
  [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$work/settings"
  QT_QPA_PLATFORM=offscreen QUILLET_SETTINGS_DIR="$work/settings" start "$quillet"
  check quillet
fi
echo ok
