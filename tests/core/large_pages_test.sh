#!/usr/bin/env bash
# The programs restart once with glibc's heap on huge pages and then put the caller's
# environment back, keeping its own name: "<restarted 0/1>;<GLIBC_TUNABLES now>;
# <marker now>;<process name>".
set -euo pipefail
probe=$1
if grep -q '\[never\]' /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null ||
   [ ! -r /sys/kernel/mm/transparent_hugepage/enabled ]; then
  echo "no transparent huge pages here: the programs start once, as they are"
  out=$(env -u GLIBC_TUNABLES "$probe")
  [ "$out" = "0;-;-;large_pages_pro" ] || { echo "FAIL: $out"; exit 1; }
  echo "1 passed, 0 failed"
  exit 0
fi

passed=0 failed=0
check() {  # what, expected, then the command
  local what=$1 want=$2 got
  shift 2
  got=$("$@")
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $what: got '$got', want '$want'"
  fi
}
n=large_pages_pro  # the process name: the first 15 bytes of the program's file name
check "no tunables"         "1;-;-;$n"                        env -u GLIBC_TUNABLES "$probe"
check "empty tunables"      "1;;-;$n"                         env GLIBC_TUNABLES= "$probe"
check "the caller's own"    "1;glibc.malloc.arena_max=2;-;$n" env GLIBC_TUNABLES=glibc.malloc.arena_max=2 "$probe"
check "the caller's choice" "0;glibc.malloc.hugetlb=0;-;$n"  env GLIBC_TUNABLES=glibc.malloc.hugetlb=0 "$probe"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
