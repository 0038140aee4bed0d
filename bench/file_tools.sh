#!/usr/bin/env bash
# The file tools side by side with their peers, on one file in the page cache:
#   encrypt-file   vs  openssl enc -aes-256-cbc -pbkdf2   and a dd bs=2M copy
#   decrypt-file   vs  openssl enc -d -aes-256-cbc -pbkdf2 and a dd bs=2M copy
#   md5            vs  md5sum, and out of the page cache vs cat FILE > /dev/null
# Each contender writes a new file (its target is removed and the disk synced before
# every run), runs BENCH_ROUNDS times in turn with the others, and is scored by its
# best time (the median is shown beside it); peak memory is the largest resident
# size of its runs (/usr/bin/time). Its processor time (user + system) is kept too:
# with other programs running, the wall time measures their load more than the
# contender, and the ratio of processor times says what each costs. A contender that writes a file runs once
# untimed just before each timed run: on a virtual machine the first large write
# after a pause can take several times as long, whoever makes it. The files are
# removed at the end.
#
# Usage: bench/file_tools.sh BUILD_DIR
# Environment: BENCH_FILE_MIB (default 1024), BENCH_ROUNDS (default 5),
#              BENCH_DIR (default: a new folder under ${TMPDIR:-/tmp}).

set -u

BUILD_DIR=${1:?usage: bench/file_tools.sh BUILD_DIR}
CLI="$BUILD_DIR/bin/quillet-cli"
MIB=${BENCH_FILE_MIB:-1024}
ROUNDS=${BENCH_ROUNDS:-5}
PASSWORD=bench-password

for tool in openssl dd md5sum /usr/bin/time; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: no file tool comparison"
    exit 0
  fi
done
if [ ! -x "$CLI" ]; then
  echo "quillet-cli is not built in $BUILD_DIR"
  exit 0
fi

WORK=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/quillet-bench.XXXXXX") || exit 0
trap 'rm -rf "$WORK"' EXIT
free_mib=$(df -Pm "$WORK" | awk 'NR == 2 { print $4 }')
if [ "${free_mib:-0}" -lt $((MIB * 4 + 64)) ]; then
  echo "$WORK has ${free_mib} MiB free; $((MIB * 4 + 64)) MiB are needed"
  exit 0
fi

# ---------------------------------------------------------------------------
# The contenders. Each reads its input from $WORK and writes $WORK/out.

run_dd() { dd if="$WORK/plain" of="$WORK/out" bs=2M status=none; }
run_enc() { printf '%s\n' "$PASSWORD" | "$CLI" --password-stdin encrypt-file "$WORK/plain" "$WORK/out"; }
run_dec() { printf '%s\n' "$PASSWORD" | "$CLI" --password-stdin decrypt-file "$WORK/cipher" "$WORK/out"; }
run_openssl_enc() { openssl enc -aes-256-cbc -pbkdf2 -pass "pass:$PASSWORD" -in "$WORK/plain" -out "$WORK/out"; }
run_openssl_dec() { openssl enc -d -aes-256-cbc -pbkdf2 -pass "pass:$PASSWORD" -in "$WORK/openssl" -out "$WORK/out"; }
run_md5() { "$CLI" md5 "$WORK/plain" >"$WORK/out"; }
run_md5sum() { md5sum "$WORK/plain" >"$WORK/out"; }
CONTENDERS=(dd enc openssl_enc dec openssl_dec md5 md5sum)

# /usr/bin/time runs programs, not shell functions: they run in a child bash.
export -f run_dd run_enc run_dec run_openssl_enc run_openssl_dec run_md5 run_md5sum
export WORK CLI PASSWORD

# One timed run: "<seconds> <peak KiB> <processor seconds>" appended to $WORK/times.<name>.
timed_run() {
  local name=$1 start end peak cpu
  if [ "$name" != md5 ] && [ "$name" != md5sum ]; then
    bash -c "run_$name" >/dev/null 2>&1
  fi
  rm -f "$WORK/out"
  sync
  start=$(date +%s%N)
  if ! /usr/bin/time -f '%M %U %S' -o "$WORK/peak" bash -c "run_$name" 2>/dev/null; then
    echo "  ($name failed)"
    return
  fi
  end=$(date +%s%N)
  read -r peak cpu <<<"$(tail -n 1 "$WORK/peak" | awk '{ printf "%s %.2f", $1, $2 + $3 }')"
  echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }') $peak $cpu" >>"$WORK/times.$name"
}

best() { [ -s "$WORK/times.$1" ] && sort -n "$WORK/times.$1" | head -n 1 | cut -d' ' -f1; }
median() { [ -s "$WORK/times.$1" ] && sort -n "$WORK/times.$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
cpu_median() { [ -s "$WORK/times.$1" ] && sort -n -k3 "$WORK/times.$1" | awk '{ t[NR] = $3 } END { print t[int((NR + 1) / 2)] }'; }
peak_mib() { [ -s "$WORK/times.$1" ] && sort -k2 -n "$WORK/times.$1" | tail -n 1 | awk '{ printf "%.1f", $2 / 1024 }'; }
mbps() { [ -n "$1" ] && awk -v s="$1" -v mib="$MIB" 'BEGIN { printf "%.0f", mib * 1048576 / s / 1e6 }'; }
# Throughput of ours over theirs: their time over ours.
speed_ratio() {
  if [ -n "$1" ] && [ -n "$2" ]; then awk -v ours="$1" -v theirs="$2" 'BEGIN { printf "%.2f", theirs / ours }'; else echo "n/a"; fi
}

row() {  # label, contender
  printf "  %-34s %8s %8s %9s %9s %9s\n" "$1" "$(best "$2")" "$(median "$2")" "$(mbps "$(best "$2")")" \
    "$(peak_mib "$2")" "$(cpu_median "$2")"
}
# Median over the rounds of their time over ours, each round's pair taken together
# (the runs of one round follow each other, so they saw about the same load); the
# third argument picks the column: 1 the wall time (default), 3 the processor time.
paired() {
  [ -s "$WORK/times.$1" ] && [ -s "$WORK/times.$2" ] &&
    paste -d' ' "$WORK/times.$1" "$WORK/times.$2" | awk -v c="${3:-1}" '$c > 0 { print $(3 + c) / $c }' | sort -n |
    awk '{ r[NR] = $1 } END { if (NR) printf "%.2f", (r[int((NR + 1) / 2)] + r[int(NR / 2) + 1]) / 2 }'
}
goal() {  # label, ours, theirs, goal
  printf "  %-34s %8s %8s %8s %8s   (goal: at least %s)\n" "$1" "$(speed_ratio "$(best "$2")" "$(best "$3")")" \
    "$(speed_ratio "$(median "$2")" "$(median "$3")")" "$(paired "$2" "$3")" "$(paired "$2" "$3" 3)" "$4"
}

# ---------------------------------------------------------------------------

echo "Preparing a ${MIB} MiB file in $WORK ..."
head -c $((MIB * 1048576)) /dev/urandom >"$WORK/plain"
run_enc && mv "$WORK/out" "$WORK/cipher"
run_openssl_enc && mv "$WORK/out" "$WORK/openssl"
if ! printf '%s\n' "$PASSWORD" | "$CLI" --password-stdin decrypt-file "$WORK/cipher" "$WORK/out" ||
  ! cmp -s "$WORK/plain" "$WORK/out"; then
  echo "decrypt-file does not give the plain file back: no figures"
  exit 0
fi
[ "$("$CLI" md5 --lower "$WORK/plain")" = "$(md5sum <"$WORK/plain" | cut -d' ' -f1)" ] ||
  echo "warning: md5 and md5sum disagree"
# Every input in the page cache.
cat "$WORK/plain" "$WORK/cipher" "$WORK/openssl" >/dev/null

echo "Running each contender $ROUNDS times ..."
for ((round = 1; round <= ROUNDS; round++)); do
  for name in "${CONTENDERS[@]}"; do timed_run "$name"; done
done
rm -f "$WORK/out"

# The digest of a file that is not in the page cache, against reading it with cat:
# the file's pages are dropped from the cache (dd's nocache flag) before each run.
uncached_run() {
  local name=$1 start end
  sync
  dd if="$WORK/plain" iflag=nocache count=0 status=none
  start=$(date +%s%N)
  bash -c "run_$name" >/dev/null 2>&1 || { echo "  ($name failed)"; return; }
  end=$(date +%s%N)
  echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }') 0 0" >>"$WORK/times.$name"
}
run_cat() { cat "$WORK/plain" >/dev/null; }
run_md5_uncached() { run_md5; }
export -f run_cat run_md5_uncached
echo "Running md5 and cat on the file out of the page cache $ROUNDS times ..."
for ((round = 1; round <= ROUNDS; round++)); do
  uncached_run md5_uncached
  uncached_run cat
done
rm -f "$WORK/out"

echo
echo "File tools on a ${MIB} MiB file in the page cache ($ROUNDS runs each; $(nproc) processors)"
echo "  processor: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo);" \
  "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "  %-34s %8s %8s %9s %9s %9s\n" "" "best s" "median s" "MB/s" "peak MiB" "CPU s"
row "quillet-cli encrypt-file" enc
row "openssl enc -aes-256-cbc" openssl_enc
row "dd bs=2M (copy)" dd
printf "  %-34s %8s %8s %8s %8s\n" "ratios of throughput:" "best" "median" "paired" "CPU"
goal "encrypt: ratio to openssl" enc openssl_enc 4
goal "encrypt: ratio to dd" enc dd 3
echo
row "quillet-cli decrypt-file" dec
row "openssl enc -d -aes-256-cbc" openssl_dec
row "dd bs=2M (copy)" dd
goal "decrypt: ratio to openssl" dec openssl_dec 3
goal "decrypt: ratio to dd" dec dd 3
echo
row "quillet-cli md5" md5
row "md5sum" md5sum
goal "md5: ratio to md5sum" md5 md5sum 1.15
echo
echo "Out of the page cache (the disk is the limit)"
row "quillet-cli md5" md5_uncached
row "cat FILE > /dev/null" cat
goal "md5: ratio to cat" md5_uncached cat 0.95
echo
echo "  Ratios are throughput ours / theirs, from the best and the median times, the median"
echo "  of the ratios of runs made one after the other (paired), and the median of the paired"
echo "  ratios of processor time (user + system: what each run cost, whatever the load);"
echo "  peak memory goal: below 64 MiB."
exit 0
