#!/usr/bin/env bash
# Runs the benchmarks and prints their figures beside those of peer tools.
# Usage: bench/run.sh BUILD_DIR
#
# Each section is a function named section_<name>, listed in SECTIONS below; a new
# benchmark area adds its function and its name there. A section that cannot run
# says why and the script goes on: benchmarks never fail the build.
#
# Environment: BENCH_SECTIONS (the sections to run, separated by spaces; default all),
# BENCH_REPETITIONS (default 3; our figures are the median),
# OPENSSL_SECONDS (default 3, the length of each openssl speed run),
# BENCH_WINDOW_MIB and BENCH_WINDOW_ROUNDS (the file tool window's job: 1024 MiB, 3 rounds),
# BENCH_ROUNDS (rounds of the open, keepass, format2 and merge sections, 5, 3, 5 and 3).

set -u

BUILD_DIR=${1:?usage: bench/run.sh BUILD_DIR}
REPETITIONS=${BENCH_REPETITIONS:-3}
OPENSSL_SECONDS=${OPENSSL_SECONDS:-3}
read -r -a SECTIONS <<<"${BENCH_SECTIONS:-cipher database window_edits import file_tools file_tool_window open keepass format2 merge}"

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

# The window's editing commands on 100 000 accounts, each until saved and the tree
# updated, beside the model's own save of that database (goal: ratio <= 1.5).
section_window_edits() {
  local exe="$BUILD_DIR/bin/bench_window_edits"
  if [ ! -x "$exe" ]; then
    echo "bench_window_edits is not built (configure with QUILLET_BUILD_GUI and QUILLET_BUILD_BENCH on)"
    return 0
  fi
  QT_QPA_PLATFORM=offscreen "$exe" 2>/dev/null || echo "bench_window_edits failed"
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

# Best wall time in ms (one decimal) of `rounds` runs of a command, its standard
# input from file $2, its output discarded: best_ms ROUNDS INPUT COMMAND...
best_ms() {
  local rounds=$1 input=$2 i start end best=""
  shift 2
  for ((i = 0; i < rounds; i++)); do
    start=$(date +%s%N)
    "$@" <"$input" >/dev/null 2>&1
    end=$(date +%s%N)
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.1f", ns / 1e6 }'
}

# The median of the ratios a / b of "<a> <b>" lines on standard input: figures of
# two programs run one after the other in each round, so that both saw about the
# same load. Empty without a pair.
median_ratio() {
  awk '$2 > 0 { print $1 / $2 }' | sort -n |
    awk '{ r[NR] = $1 } END { if (NR) printf "%.2f", (r[int((NR + 1) / 2)] + r[int(NR / 2) + 1]) / 2 }'
}

# Start-up to a mapped window on Xvfb, best of STARTUP_RUNS (3): "<ms> <resident KiB>" of a
# program whose visible window's name matches $1; the rest is the command. Empty on failure.
startup_figures() {
  local name=$1 i line best="" rss=""
  shift
  for ((i = 0; i < ${STARTUP_RUNS:-3}; i++)); do
    line=$(WINDOW_NAME="$name" timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
          export QT_QPA_PLATFORM=xcb
          start=$(date +%s%N)
          "$@" >/dev/null 2>&1 &
          pid=$!
          trap "kill $pid 2>/dev/null" EXIT
          until xdotool search --onlyvisible --name "$WINDOW_NAME" >/dev/null 2>&1; do
            [ $(( $(date +%s%N) - start )) -lt 20000000000 ] || exit 1
          done
          end=$(date +%s%N)
          sleep 1
          echo $(( (end - start) / 1000000 )) $(ps -o rss= -p "$pid")' bash "$@") || continue
    read -r ms kib <<<"$line"
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; rss=$kib; fi
  done
  [ -n "$best" ] && echo "$best $rss"
}

# One row of the goals table: label, ours, the peer's, the goal for the ratio, and
# the ratio measured with the huge-page advice left out (or empty).
goal_row() {
  printf "  %-50s %10s %10s %7s %7s %12s\n" "$1" "${2:-n/a}" "${3:-n/a}" "$(ratio "$2" "$3")" "$4" "${5:-}"
}

# Opening databases of 1 000, 10 000 and 100 000 accounts: `quillet-cli ls` and the
# window on the offscreen platform (from the password's confirmation until the tree
# is filled), with peak and resident memory; then the goals at 100 000 accounts as
# ratios against peers measured in the same run, also as on a system without free
# huge pages (QUILLET_BENCH_NO_HUGE_PAGES leaves the advice out).
section_open() {
  local make="$BUILD_DIR/bin/make_database" cli="$BUILD_DIR/bin/quillet-cli"
  local window="$BUILD_DIR/bin/bench_window_open" quillet="$BUILD_DIR/bin/quillet"
  local save_one="$BUILD_DIR/bin/bench_save_one" import="$BUILD_DIR/bin/bench_import"
  local rounds=${BENCH_ROUNDS:-5} key="open benchmark key" n
  if [ ! -x "$make" ] || [ ! -x "$cli" ]; then
    echo "make_database or quillet-cli is not built"
    return 0
  fi
  printf '%s\n' "$key" >"$WORK/key"
  local sizes=(1000 10000 100000) dbs=()
  for n in "${sizes[@]}"; do
    "$make" "$n" "$WORK/open-$n.psw" <"$WORK/key" || return 0
    dbs+=("$WORK/open-$n.psw")
  done

  # quillet-cli ls: best wall time of the rounds, and peak memory.
  declare -A cli_ms cli_peak file_kib
  for n in "${sizes[@]}"; do
    file_kib[$n]=$(( $(stat -c %s "$WORK/open-$n.psw") / 1024 ))
    cli_ms[$n]=$(best_ms "$rounds" "$WORK/key" "$cli" --password-stdin ls "$WORK/open-$n.psw")
    cli_peak[$n]=$(/usr/bin/time -f %M "$cli" --password-stdin ls "$WORK/open-$n.psw" <"$WORK/key" 2>&1 >/dev/null | tail -n 1)
  done

  # The window: every database opened and closed `rounds` times in one process;
  # prints "<best ms at 100 000>" of the run with the environment given.
  declare -A win_ms win_cpu closed_delta
  window_run() {
    local args=() accounts wall cpu before open after
    for ((i = 0; i < rounds; i++)); do args+=("${dbs[@]}"); done
    win_ms=() win_cpu=() closed_delta=()
    while read -r accounts wall cpu before open after; do
      n=$accounts
      if [ -z "${win_ms[$n]:-}" ] || awk -v a="$wall" -v b="${win_ms[$n]}" 'BEGIN { exit !(a < b) }'; then
        win_ms[$n]=$wall
        win_cpu[$n]=$cpu
      fi
      closed_delta[$n]=$(( after - before ))
    done < <(env "$@" QT_QPA_PLATFORM=offscreen "$window" "${args[@]}" <"$WORK/key" 2>/dev/null)
  }
  local i
  if [ -x "$window" ]; then
    window_run
  else
    echo "bench_window_open is not built (it needs the desktop application)"
  fi

  echo "Opening databases, best of $rounds (ms; microseconds per account in ())"
  printf "  %-10s %16s %14s %18s %22s %10s %14s\n" "accounts" "quillet-cli ls" "peak MB" "peak / file size" \
    "window (CPU ms)" "window/ls" "closed: +MB"
  for n in "${sizes[@]}"; do
    local win=${win_ms[$n]:-}
    printf "  %-10s %9s (%5.2f) %14.1f %18s %13s (%6s) %10s %14s\n" "$n" "${cli_ms[$n]}" \
      "$(awk -v ms="${cli_ms[$n]}" -v n="$n" 'BEGIN { print ms * 1000 / n }')" \
      "$(awk -v k="${cli_peak[$n]}" 'BEGIN { print k / 1024 }')" \
      "$(ratio "${cli_peak[$n]}" "${file_kib[$n]}")" "${win:-n/a}" "${win_cpu[$n]:-n/a}" \
      "$(ratio "$win" "${cli_ms[$n]}")" \
      "$(awk -v k="${closed_delta[$n]:-}" 'BEGIN { if (k == "") print "n/a"; else printf "%.1f", k / 1024 }')"
  done
  echo "  time per account at 100 000 over 1 000: quillet-cli ls" \
    "$(ratio "$(awk -v m="${cli_ms[100000]}" 'BEGIN { print m / 100000 }')" "$(awk -v m="${cli_ms[1000]}" 'BEGIN { print m / 1000 }')")," \
    "window $(ratio "$(awk -v m="${win_ms[100000]:-}" 'BEGIN { if (m != "") print m / 100000 }')" \
                    "$(awk -v m="${win_ms[1000]:-}" 'BEGIN { if (m != "") print m / 1000 }')")"
  local big="$WORK/open-100000.psw" win_big=${win_ms[100000]:-}

  # The same figures as on a system without free huge pages.
  local nohuge=(QUILLET_BENCH_NO_HUGE_PAGES=1) ls_nh peak_nh win_nh=""
  ls_nh=$(best_ms "$rounds" "$WORK/key" env "${nohuge[@]}" "$cli" --password-stdin ls "$big")
  peak_nh=$(env "${nohuge[@]}" /usr/bin/time -f %M "$cli" --password-stdin ls "$big" <"$WORK/key" 2>&1 >/dev/null | tail -n 1)
  if [ -x "$window" ]; then
    window_run "${nohuge[@]}"
    win_nh=${win_ms[100000]:-}
  fi

  # openssl over the same file: the decryption alone, and an encryption of as many
  # bytes written to a file and synced, as a save writes and syncs its file.
  local hex_key hex_iv ssl_dec="" ssl_enc=""
  hex_key=$(printf '%064d' 7)
  hex_iv=$(printf '%032d' 7)
  if command -v openssl >/dev/null; then
    ssl_dec=$(best_ms "$rounds" /dev/null openssl enc -d -aes-256-cbc -nopad -K "$hex_key" -iv "$hex_iv" -in "$big" -out /dev/null)
    ssl_enc=$(best_ms "$rounds" /dev/null bash -c 'openssl enc -e -aes-256-cbc -K "$1" -iv "$2" -in "$3" -out "$4" && sync "$4"' \
      bash "$hex_key" "$hex_iv" "$big" "$WORK/openssl.out")
  else
    echo "openssl is not installed: no comparison with it"
  fi
  # ls and openssl again in pairs, one after the other in each round.
  local ls_paired=""
  if [ -n "$ssl_dec" ]; then
    ls_paired=$(for ((i = 0; i < rounds; i++)); do
      echo "$(best_ms 1 "$WORK/key" "$cli" --password-stdin ls "$big")" \
        "$(best_ms 1 /dev/null openssl enc -d -aes-256-cbc -nopad -K "$hex_key" -iv "$hex_iv" -in "$big" -out /dev/null)"
    done | median_ratio)
  fi

  # A save after one change, in the process that opened the database.
  local save="" save_nh=""
  if [ -x "$save_one" ]; then
    cp "$big" "$WORK/save.psw"
    read -r save _ < <("$save_one" "$WORK/save.psw" "$rounds" <"$WORK/key")
    read -r save_nh _ < <(env "${nohuge[@]}" "$save_one" "$WORK/save.psw" "$rounds" <"$WORK/key")
  fi

  # A small command against /bin/true, each started 20 times from this shell.
  local small true_ms
  small=$(best_ms 3 /dev/null bash -c 'for i in $(seq 20); do "$@" >/dev/null; done' bash "$cli" generate --count 1)
  true_ms=$(best_ms 3 /dev/null bash -c 'for i in $(seq 20); do "$@" >/dev/null; done' bash /bin/true)

  # Importing 10 000 accounts into 100 000 against one save (bench_import, in the core).
  local import_ms="" import_save=""
  if [ -x "$import" ]; then
    local report
    report=$("$import" 2>/dev/null)
    import_save=$(awk '/one save of the database/ { print $NF }' <<<"$report")
    import_ms=$(awk '/import through the core/ { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9.]+$/) { print $i; exit } }' <<<"$report")
  fi

  # Start-up to a mapped window beside the one-label program's and keepassxc's.
  local ours_start="" peer_start="" label_start="" start_pairs="" a b one_label="$BUILD_DIR/bin/bench_one_label"
  if [ -x "$quillet" ] && command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
    local settings
    settings=$(mktemp -d -p "$WORK")
    ours_start=$(QUILLET_SETTINGS_DIR="$settings" startup_figures "^Quillet " "$quillet")
    if [ -x "$one_label" ]; then
      label_start=$(startup_figures "^One label$" "$one_label")
      # Then in pairs: "<ms> <KiB> <ms> <KiB>" of Quillet and the one-label program per round.
      start_pairs=$(for ((i = 0; i < 3; i++)); do
        a=$(STARTUP_RUNS=1 QUILLET_SETTINGS_DIR="$settings" startup_figures "^Quillet " "$quillet")
        b=$(STARTUP_RUNS=1 startup_figures "^One label$" "$one_label")
        [ -n "$a" ] && [ -n "$b" ] && echo "$a $b"
      done)
    fi
    if command -v keepassxc >/dev/null; then
      local home
      home=$(mktemp -d -p "$WORK")
      peer_start=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" startup_figures "KeePassXC" keepassxc)
    else
      echo "keepassxc is not installed (apt-get install keepassxc): no start-up comparison"
    fi
  else
    echo "quillet, xvfb-run or xdotool missing: no start-up figures"
  fi
  local ours_ms ours_rss peer_ms peer_rss label_ms label_rss
  read -r ours_ms ours_rss <<<"${ours_start:-}"
  read -r peer_ms peer_rss <<<"${peer_start:-}"
  read -r label_ms label_rss <<<"${label_start:-}"
  mb() { [ -n "${1:-}" ] && awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

  echo
  echo "Goals at 100 000 accounts: ours against a peer measured in this run, best of $rounds" \
    "(start-up: best of 3); load average now $(cut -d' ' -f1-3 /proc/loadavg)"
  printf "  %-50s %10s %10s %7s %7s %12s\n" "" "ours" "peer" "ratio" "goal" "no huge pg."
  goal_row "quillet-cli ls vs openssl enc -d of the file, ms" "${cli_ms[100000]}" "$ssl_dec" "<= 1.5" \
    "$(ratio "$ls_nh" "$ssl_dec")"
  goal_row "its peak memory vs the file's size, MB" "$(mb "${cli_peak[100000]}")" "$(mb "${file_kib[100000]}")" \
    "<= 2.0" "$(ratio "$peak_nh" "${file_kib[100000]}")"
  goal_row "window: open to the tree shown vs quillet-cli ls, ms" "$win_big" "${cli_ms[100000]}" "<= 1.5" \
    "$(ratio "$win_nh" "$ls_nh")"
  goal_row "start-up to a mapped window vs one label, ms" "$ours_ms" "$label_ms" "<= 1.1"
  goal_row "start-up resident memory vs one label, MB" "$(mb "$ours_rss")" "$(mb "$label_rss")" "<= 1.15"
  goal_row "start-up to a mapped window vs keepassxc, ms" "$ours_ms" "$peer_ms" "<= 0.35"
  goal_row "start-up resident memory vs keepassxc, MB" "$(mb "$ours_rss")" "$(mb "$peer_rss")" "<= 0.35"
  goal_row "generate --count 1 vs /bin/true, 20 starts, ms" "$small" "$true_ms" "<= 3.0"
  goal_row "import 10 000 into 100 000 vs one save, ms" "$import_ms" "$import_save" "<= 1.5"
  goal_row "save after one change vs openssl enc + sync, ms" "$save" "$ssl_enc" "<= 2.0" \
    "$(ratio "$save_nh" "$ssl_enc")"
  echo "  no huge pg.: the ratio with the huge-page advice left out (QUILLET_BENCH_NO_HUGE_PAGES);" \
    "the goal allows 1.3x the goal there."
  echo "  Paired (ours then the peer in each round, the median of the rounds' ratios):" \
    "ls vs openssl enc -d ${ls_paired:-n/a}," \
    "start-up vs one label $(awk '{ print $1, $3 }' <<<"$start_pairs" | median_ratio)," \
    "its resident memory $(awk '{ print $2, $4 }' <<<"$start_pairs" | median_ratio)"
  echo "  processor: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
}

# The file tool's window (offscreen, the job on its worker, the caption updated)
# against the engine alone on the same file.
section_file_tool_window() {
  local exe="$BUILD_DIR/bin/bench_file_tool_window"
  if [ ! -x "$exe" ]; then
    echo "bench_file_tool_window is not built (it needs the desktop application)"
    return 0
  fi
  QT_QPA_PLATFORM=offscreen "$exe" "${BENCH_WINDOW_MIB:-1024}" "${BENCH_WINDOW_ROUNDS:-3}" 2>/dev/null
}

# KeePass XML of 100 000 accounts: quillet-cli's export and its import into an empty
# database, beside keepassxc-cli importing the same file into a new database and
# exporting it again. Both sides open or write an encrypted file; the peer's key
# derivation is set to its shortest (100 ms), ours takes no noticeable time.
section_keepass() {
  local make="$BUILD_DIR/bin/make_database" cli="$BUILD_DIR/bin/quillet-cli"
  local rounds=${BENCH_ROUNDS:-3} key="keepass benchmark key" n=100000 i
  if [ ! -x "$make" ] || [ ! -x "$cli" ]; then
    echo "make_database or quillet-cli is not built"
    return 0
  fi
  printf '%s\n' "$key" | "$make" "$n" "$WORK/kp.psw" || return 0
  local peer=""
  command -v keepassxc-cli >/dev/null 2>&1 && peer=keepassxc-cli
  [ -n "$peer" ] || echo "keepassxc-cli is not installed: no comparison (scripts/install-deps.sh installs it)"
  local home
  home=$(mktemp -d -p "$WORK")

  # best_ms NAME COMMAND...: runs the command `rounds` times, keeps the best wall time in best[NAME].
  declare -A best peak
  timed() {
    local name=$1 start end ms
    shift
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "  ($name failed)"; return 1; }
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "${best[$name]:-}" ] || [ "$ms" -lt "${best[$name]}" ]; then best[$name]=$ms; fi
  }
  ours_export() { printf '%s\n' "$key" | "$cli" --password-stdin export "$WORK/kp.psw" "$WORK/kp.xml" --format keepass-xml --force; }
  ours_import() {
    rm -f "$WORK/in.psw"
    printf '%s\n%s\n' "$key" "$key" | "$cli" --password-stdin new --format 1 "$WORK/in.psw" &&
      printf '%s\n' "$key" | "$cli" --password-stdin import "$WORK/in.psw" "$WORK/kp.xml"
  }
  ours_new() { rm -f "$WORK/in.psw"; printf '%s\n%s\n' "$key" "$key" | "$cli" --password-stdin new --format 1 "$WORK/in.psw"; }
  peer_import() {
    rm -f "$WORK/kp.kdbx"
    printf '%s\n%s\n' "$key" "$key" | HOME="$home" QT_QPA_PLATFORM=offscreen "$peer" import -q -p -t 100 "$WORK/kp.xml" "$WORK/kp.kdbx"
  }
  peer_export() {
    printf '%s\n' "$key" | HOME="$home" QT_QPA_PLATFORM=offscreen "$peer" export -q -f xml "$WORK/kp.kdbx" >"$WORK/peer.xml"
  }
  for ((i = 0; i < rounds; i++)); do
    timed export ours_export || return 0
    timed new ours_new
    timed import ours_import || return 0
    if [ -n "$peer" ]; then
      timed peer_import peer_import && timed peer_export peer_export
    fi
  done
  peak[import]=$(printf '%s\n' "$key" | /usr/bin/time -f %M "$cli" --password-stdin import "$WORK/in.psw" "$WORK/kp.xml" 2>&1 >/dev/null | tail -n 1)
  [ -n "$peer" ] && [ -f "$WORK/kp.kdbx" ] && rm -f "$WORK/kp.kdbx" && peak[peer_import]=$(printf '%s\n%s\n' "$key" "$key" |
    HOME="$home" QT_QPA_PLATFORM=offscreen /usr/bin/time -f %M "$peer" import -q -p -t 100 "$WORK/kp.xml" "$WORK/kp.kdbx" 2>&1 >/dev/null | tail -n 1)
  local mib
  mib=$(awk -v b="$(stat -c %s "$WORK/kp.xml")" 'BEGIN { printf "%.1f", b / 1048576 }')

  echo "KeePass XML of $n accounts ($mib MiB), best of $rounds, ms"
  printf "  %-44s %10s %14s %8s\n" "" "ours" "keepassxc-cli" "ratio"
  compare_row2() { printf "  %-44s %10s %14s %8s\n" "$1" "${2:-n/a}" "${3:-n/a}" "$(ratio "${2:-}" "${3:-}")"; }
  compare_row2 "import into a new database" "${best[import]}" "${best[peer_import]:-}"
  compare_row2 "  of which creating the empty database (ours)" "${best[new]}" ""
  compare_row2 "export of that database" "${best[export]}" "${best[peer_export]:-}"
  compare_row2 "import, peak memory (MB)" "$(awk -v k="${peak[import]:-0}" 'BEGIN { printf "%.0f", k / 1024 }')" \
    "$(awk -v k="${peak[peer_import]:-}" 'BEGIN { if (k != "") printf "%.0f", k / 1024 }')"
  echo "  (the peer's import includes its shortest key derivation, about 100 ms)"
}

# The two database formats, in CPU time: what a password guess costs against each (one
# core, the ratio is the figure: goal at least 1e5), opening 100 000 accounts in each against
# the second format's key derivation alone (goal: format 2 <= derivation + 1.5 x
# format 1), and the peak memory of an open against the file and the derivation's
# 64 MiB.
section_format2() {
  local exe="$BUILD_DIR/bin/bench_format2" rounds=${BENCH_ROUNDS:-5}
  if [ ! -x "$exe" ]; then
    echo "bench_format2 is not built"
    return 0
  fi
  # One core, as an attacker's guessing loop would use per core.
  local pin=()
  command -v taskset >/dev/null 2>&1 && pin=(taskset -c 0)
  "${pin[@]}" "$exe" guesses >"$WORK/guesses" || return 1
  "${pin[@]}" "$exe" open 100000 "$rounds" >"$WORK/format-open" || return 1
  "$exe" peak 1 100000 >"$WORK/peak1" || return 1
  "$exe" peak 2 100000 >"$WORK/peak2" || return 1
  awk '
    FILENAME ~ /guesses$/ || FILENAME ~ /format-open$/ { v[$1] = $2; next }
    FILENAME ~ /peak1$/ { p1[$1] = $2; next }
    FILENAME ~ /peak2$/ { p2[$1] = $2; next }
    END {
      printf "  guesses per second, one core:   format 1 %12.0f   format 2 %8.2f   ratio %.2g (goal >= 1e5: %s)\n",
        v["guesses_per_second_format1"], v["guesses_per_second_format2"], v["guess_cost_ratio"],
        (v["guess_cost_ratio"] >= 1e5 ? "met" : "NOT met")
      printf "  open 100 000 accounts (median): format 1 %.3f s   format 2 %.3f s   derivation alone %.3f s\n",
        v["open_seconds_format1"], v["open_seconds_format2"], v["derivation_seconds"]
      printf "  format 2 open against derivation + 1.5 x format 1 = %.3f s: %s\n", v["goal_seconds_format2"],
        (v["open_seconds_format2"] <= v["goal_seconds_format2"] ? "met" : "NOT met")
      printf "  files: format 1 %.1f MB, format 2 %.1f MB\n", v["file_bytes_format1"] / 1e6, v["file_bytes_format2"] / 1e6
      printf "  peak memory of the open: format 1 %.0f MB (%.1f x its file), format 2 %.0f MB (%.1f x its file; the derivation takes 67 MB of it)\n",
        p1["peak_kib"] * 1024 / 1e6, p1["peak_kib"] * 1024 / p1["file_bytes"],
        p2["peak_kib"] * 1024 / 1e6, p2["peak_kib"] * 1024 / p2["file_bytes"]
    }' "$WORK/guesses" "$WORK/format-open" "$WORK/peak1" "$WORK/peak2"
}

# Merging two versions of 100 000 accounts that went apart (a few thousand records
# changed, added or deleted on either side) against opening one, in CPU time: goal
# for the merge into the open database (read the other copy, merge, save) <= 3 x.
section_merge() {
  local exe="$BUILD_DIR/bin/bench_merge" rounds=${BENCH_ROUNDS:-3}
  if [ ! -x "$exe" ]; then
    echo "bench_merge is not built"
    return 0
  fi
  "$exe" merge 100000 "$rounds" >"$WORK/merge" || return 1
  awk '
    { v[$1] = $2 }
    END {
      printf "  100 000 accounts, %d report lines (median of the rounds, CPU time)\n", v["report_events"]
      printf "  open one copy %.3f s; save it %.3f s\n", v["open_seconds"], v["save_seconds"]
      printf "  merge into the open copy (read the other, merge, save): %.3f s = %.2f x the open (goal <= 3: %s)\n",
        v["merge_into_open_seconds"], v["merge_into_open_ratio"], (v["merge_into_open_ratio"] <= 3 ? "met" : "NOT met")
      printf "  open, then merge (as quillet-cli merge): %.3f s = %.2f x the open\n", v["merge_seconds"], v["merge_ratio"]
    }' "$WORK/merge"
}

# ---------------------------------------------------------------------------

echo "Processor: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) processors;" \
  "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for section in "${SECTIONS[@]}"; do
  echo "===== $section ====="
  "section_$section" || echo "(section $section did not complete)"
  echo
done
exit 0
