# Shared by the command-line test scripts (sourced, not run): a work folder removed
# on exit, the failure count, the checks on a command's result, and the summary.
#
# A script sets its own variables first, then sources this file:
#   . "$(dirname "$0")/cli_test_support.sh"
# The checks read STATUS, OUT and ERR, which the script's runner leaves behind.

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run_cli INPUT ARGS...: runs $CLI with --password-stdin, INPUT on standard input;
# leaves OUT, ERR and STATUS (the output also in $WORK/out and $WORK/err).
run_cli() {
  local input=$1
  shift
  printf '%s' "$input" | "$CLI" --password-stdin "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

expect() {  # expect STATUS [STDOUT]
  local what="${FUNCNAME[1]}:${BASH_LINENO[0]}"
  [ "$STATUS" = "$1" ] || fail "$what: status $STATUS, expected $1 (stderr: $ERR)"
  if [ $# -ge 2 ] && [ "$OUT" != "$2" ]; then
    fail "$what: output differs"$'\n'"--- got:"$'\n'"$OUT"$'\n'"--- expected:"$'\n'"$2"
  fi
}

expect_err() {  # expect_err TEXT: standard error holds TEXT
  case "$ERR" in *"$1"*) ;; *) fail "${FUNCNAME[1]}:${BASH_LINENO[0]}: stderr lacks '$1': $ERR" ;; esac
}

# finish WHAT: the script's exit, 1 after any failure.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all $1 checks passed"
}
