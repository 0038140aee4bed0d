#!/usr/bin/env bash
# End to end: each program is executed once per start. Nothing in its start-up may
# execute the program again (which would double its start-up cost and show two
# images to debuggers); strace follows every child and counts the execve calls.
#
# Usage: single_start.sh <quillet executable or ""> <quillet-cli executable>
set -euo pipefail

quillet=${1:+$(realpath "$1")}
cli=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

command -v strace >/dev/null || fail "strace is not installed (scripts/install-deps.sh)"

# starts NAME PROGRAM ARGS...: runs the program under strace and checks that the one
# execve seen is the program's own.
starts_once() {
  local name=$1 log="$work/$1.trace"
  shift
  timeout 60 strace -f -qq -e trace=execve -o "$log" "$@" > "$work/$name.out" 2>&1 ||
    fail "$name did not run: $(cat "$work/$name.out")"
  local calls
  calls=$(grep -c 'execve(' "$log" || true)
  [ "$calls" -eq 1 ] || fail "$name: $calls execve calls, not 1:"$'\n'"$(cat "$log")"
  grep -q "execve(\"$1\"" "$log" || fail "$name: the execve is not the program's own: $(cat "$log")"
}

# The shell's own settings must not decide the result.
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
export QUILLET_SETTINGS_DIR="$work/settings" XDG_CONFIG_HOME="$work/config"
unset GLIBC_TUNABLES

starts_once quillet-cli "$cli" generate --count 1
[ -s "$work/quillet-cli.out" ] || fail "quillet-cli generate printed nothing"

if [ -n "$quillet" ]; then
  starts_once quillet "$quillet" --version
  grep -q 'Quillet' "$work/quillet.out" || fail "quillet --version: $(cat "$work/quillet.out")"
fi
echo "each program started with one execve"
