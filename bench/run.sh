#!/usr/bin/env bash
# Runs the benchmarks and prints their figures beside those of peer tools.
# Usage: bench/run.sh BUILD_DIR
#
# Each section is a function named section_<name>, listed in SECTIONS below; a new
# benchmark area adds its function and its name there. A section that cannot run
# says why and the script goes on: benchmarks never fail the build.
#
# Environment: BENCH_REPETITIONS (default 3; our figures are the median),
# OPENSSL_SECONDS (default 3, the length of each openssl speed run).

set -u

BUILD_DIR=${1:?usage: bench/run.sh BUILD_DIR}
REPETITIONS=${BENCH_REPETITIONS:-3}
OPENSSL_SECONDS=${OPENSSL_SECONDS:-3}
SECTIONS=(cipher database import file_tools)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# ---------------------------------------------------------------------------
# Helpers

# Runs a Google Benchmark executable with repetitions; its CSV goes to $2; further
# arguments go to the executable.
run_benchmark() {
  local exe=$1 csv=$2
  shift 2
  "$exe" --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
    --benchmark_out="$csv" --benchmark_out_format=csv "$@"
}

# MB/s (10^6 bytes per second) of benchmark $2 in CSV file $1: the median row
# when there were repetitions, else the plain row; empty when missing or failed.
benchmark_mbps() {
  awk -F, -v want="$2" '
    /^name,/ { for (i = 1; i <= NF; i++) col[$i] = i; next }
    {
      name = $1; gsub(/"/, "", name)
      bps = $(col["bytes_per_second"])
      if (bps == "" || (col["error_occurred"] && $(col["error_occurred"]) == "true")) next
      if (name == want "_median") median = bps
      else if (name == want) plain = bps
    }
    END {
      v = median != "" ? median : plain
      if (v != "") printf "%.0f\n", v / 1e6
    }' "$1"
}

# MB/s of `openssl speed` for cipher $1 (extra options after it), read from the
# 16384-byte column; empty when openssl is missing or its output is not understood.
openssl_mbps() {
  local cipher=$1
  shift
  command -v openssl >/dev/null 2>&1 || return 0
  openssl speed -seconds "$OPENSSL_SECONDS" -bytes 16384 "$@" -evp "$cipher" 2>/dev/null |
    awk -v cipher="$cipher" '
      # The header names the block sizes ("16 bytes  64 bytes ..."); the cipher
      # line has one figure per size, in 1000s of bytes per second.
      $1 == "type" { n = 0; for (i = 2; i <= NF; i++) if ($i ~ /^[0-9]+$/) { n++; if ($i == "16384") column = n } }
      tolower($1) == tolower(cipher) && column {
        v = $(1 + column); sub(/k$/, "", v)
        printf "%.0f\n", v / 1000
      }'
}

# ours / theirs to two decimals, or "n/a".
ratio() {
  if [ -n "$1" ] && [ -n "$2" ] && [ "$2" != 0 ]; then
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
  else
    printf "n/a"
  fi
}

# One row of a comparison table.
compare_row() {
  local label=$1 ours=$2 theirs=$3
  printf "  %-34s %10s %10s %8s\n" "$label" "${ours:-n/a}" "${theirs:-n/a}" "$(ratio "$ours" "$theirs")"
}

# ---------------------------------------------------------------------------
# Sections

section_cipher() {
  local exe="$BUILD_DIR/bin/bench_cipher" csv="$WORK/cipher.csv"
  if [ ! -x "$exe" ]; then
    echo "bench_cipher is not built (configure with -DQUILLET_BUILD_BENCH=ON)"
    return 0
  fi
  run_benchmark "$exe" "$csv" || echo "bench_cipher failed; figures below may be missing"

  local enc dec
  if command -v openssl >/dev/null 2>&1; then
    echo "Measuring openssl speed (AES-256-CBC, 16384-byte blocks, ${OPENSSL_SECONDS}s each way) ..."
    enc=$(openssl_mbps aes-256-cbc)
    dec=$(openssl_mbps aes-256-cbc -decrypt)
  else
    echo "openssl is not installed: no comparison"
  fi

  echo
  echo "AES-256-CBC, MB/s (10^6 bytes per second)"
  printf "  %-34s %10s %10s %8s\n" "" "ours" "openssl" "ratio"
  compare_row "encrypt, AES-NI" "$(benchmark_mbps "$csv" BM_CbcEncrypt/aesni)" "$enc"
  compare_row "decrypt, AES-NI" "$(benchmark_mbps "$csv" BM_CbcDecrypt/aesni)" "$dec"
  echo
  echo "Other figures of ours, MB/s"
  local name
  for name in BM_CbcEncrypt/portable BM_CbcDecrypt/portable BM_CbcDecrypt/aesni_128 \
    BM_CbcMany/aesni_4 BM_CbcMany/aesni_8 BM_CbcMany/portable_4 BM_CbcMany/portable_8; do
    printf "  %-34s %10s\n" "$name" "$(benchmark_mbps "$csv" "$name")"
  done
}

# Saving and loading databases of 1 000, 10 000 and 100 000 accounts. Run twice:
# as the allocator behaves by default (blocks above its mmap ceiling come fresh from
# the kernel, and first touching their pages is part of the cost), and with freed
# memory kept in the process, which leaves the work of the code itself.
section_database() {
  local exe="$BUILD_DIR/bin/bench_database"
  if [ ! -x "$exe" ]; then
    echo "bench_database is not built (configure with -DQUILLET_BUILD_BENCH=ON)"
    return 0
  fi
  local fresh="$WORK/database-fresh.csv" kept="$WORK/database-kept.csv"
  echo "Running bench_database twice (about a minute) ..."
  run_benchmark "$exe" "$fresh" --benchmark_min_time=0.2 >"$WORK/database.log" 2>&1 ||
    echo "bench_database failed; figures below may be missing"
  GLIBC_TUNABLES=glibc.malloc.trim_threshold=4000000000:glibc.malloc.mmap_threshold=4000000000 \
    run_benchmark "$exe" "$kept" --benchmark_min_time=0.2 >>"$WORK/database.log" 2>&1 ||
    echo "bench_database (memory kept) failed; figures below may be missing"

  local csv label
  for csv in "$fresh" "$kept"; do
    if [ "$csv" = "$fresh" ]; then label="default allocator"; else label="freed memory kept in the process"; fi
    echo
    echo "Database save and load, $label"
    echo "  time in ms, microseconds per account in (), plain image MB/s in []"
    printf "  %-22s %24s %24s %24s %8s\n" "" "1 000 accounts" "10 000" "100 000" "100k/1k"
    local bench
    for bench in BM_BuildImage BM_ReadImage BM_SaveFile BM_LoadFile BM_ModelSave BM_ModelOpen; do
      awk -F, -v bench="$bench" '
        /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
        {
          name = $1; gsub(/"/, "", name)
          if (col["error_occurred"] && $(col["error_occurred"]) == "true") next
          n = split(name, part, "/"); if (part[1] != bench) next
          size = part[2]; median = sub(/_median$/, "", size)
          if (!median && size !~ /^[0-9]+$/) next
          if (median || !(size in ms)) { ms[size] = $(col["real_time"]); bps[size] = $(col["bytes_per_second"]) }
        }
        END {
          line = sprintf("  %-22s", bench)
          for (k = 1; k <= 3; k++) {
            size = k == 1 ? 1000 : k == 2 ? 10000 : 100000
            if (size in ms) {
              per[k] = ms[size] * 1000 / size
              line = line sprintf(" %9.2f (%5.3f) [%5.0f]", ms[size], per[k], bps[size] / 1e6)
            } else line = line sprintf(" %24s", "n/a")
          }
          line = line (per[1] > 0 && per[3] > 0 ? sprintf(" %8.2f", per[3] / per[1]) : sprintf(" %8s", "n/a"))
          print line
        }' "$csv"
    done
  done
  echo
  echo "  100k/1k: time per account at 100 000 over that at 1 000 (1.00 is exactly linear)."
}

# Importing 10 000 accounts into a database of 100 000, saved once, beside one save.
section_import() {
  local exe="$BUILD_DIR/bin/bench_import" cli="$BUILD_DIR/bin/quillet-cli"
  if [ ! -x "$exe" ]; then
    echo "bench_import is not built (configure with -DQUILLET_BUILD_BENCH=ON)"
    return 0
  fi
  if [ -x "$cli" ]; then "$exe" "$cli"; else "$exe"; fi
}

section_file_tools() {
  local exe="$BUILD_DIR/bin/bench_file_tools"
  if [ -x "$exe" ]; then
    echo "File tool engine: ways of moving chunks and thread counts (256 MiB file), MD5 over memory"
    "$exe" --benchmark_format=console 2>/dev/null | grep -E '^BM_'
    echo
  fi
  "$(dirname "$0")/file_tools.sh" "$BUILD_DIR"
}

# ---------------------------------------------------------------------------

for section in "${SECTIONS[@]}"; do
  echo "===== $section ====="
  "section_$section" || echo "(section $section did not complete)"
  echo
done
exit 0
