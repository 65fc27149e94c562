#!/usr/bin/env bash
# Listing benchmark: generates an archive of 200,000 entries and lists it into a file, with Tolvek
# and with TolvekUnbuffered (the same program with the archive read buffer turned off, one system
# call per index field), alternating, RUNS times each. Prints the median wall times, their ratio,
# peak memory, and the system calls of one run of each (counted by perf, else by strace).
#
#   cmake --preset bench && cmake --build --preset bench
#   bench/listing.sh [build-dir]        build-dir defaults to build/bench
#
# Environment: RUNS (default 7), BENCH_WORK (scratch directory, default inside build-dir).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/statistics.sh
. "$root/bench/statistics.sh"
build="$(cd "${1:-$root/build/bench}" && pwd)"
runs="${RUNS:-7}"
tolvek="$build/programs/Tolvek"
unbuffered="$build/bench/TolvekUnbuffered"
generator="$build/bench/MakeBenchArchive"
for tool in "$tolvek" "$unbuffered" "$generator"; do
  if [ ! -x "$tool" ]; then
    echo "missing $tool: configure with TOLVEK_BUILD_BENCH=ON and build first" >&2
    exit 1
  fi
done

work="$(mktemp -d "${BENCH_WORK:-$build}/listing.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Runs a command with standard output into a new file; appends "seconds peak-KiB" to a results
# file. The file is removed before and after, outside the timing, so no run pays for cutting the
# previous run's listing.
timed() {
  local results="$1" output="$2"
  shift 2
  local start end
  rm -f "$output"
  start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss" "$@" >"$output"
  end=$EPOCHREALTIME
  rm -f "$output"
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(cat "$work/rss")" \
    >>"$results"
}

# System calls in total and read calls of one run: perf's tracepoint counters when they can be
# read (cheap), else strace -c (slow: a million calls take it tens of seconds), else "- -".
syscalls() {
  if perf stat -x, -e raw_syscalls:sys_enter,syscalls:sys_enter_read -o "$work/perf" \
    "$@" >/dev/null 2>&1; then
    awk -F, '$3 == "raw_syscalls:sys_enter" { total = $1 } $3 == "syscalls:sys_enter_read" {
      read = $1 } END { printf "%d %d\n", total, read }' "$work/perf"
  elif command -v strace >/dev/null; then
    strace -c -f -o "$work/strace" "$@" >/dev/null
    awk '$NF == "total" { total = $4 } $NF == "read" { read = $4 }
         END { printf "%d %d\n", total, read }' "$work/strace"
  else
    echo "- -"
  fi
}

archive="$work/list.dat"
"$generator" --entries=200000 --directories=300 --min-size=64 --max-size=1024 --packed=50 \
  --incompressible=15 --seed=7 "$archive" >/dev/null
archive_bytes=$(stat -c %s "$archive")

# One listing each first: the archive is in the page cache, and both programs list the same.
"$tolvek" -l "$archive" >"$work/buffered.txt"
"$unbuffered" -l "$archive" >"$work/plain.txt"
cmp -s "$work/buffered.txt" "$work/plain.txt" || { echo "the two listings differ" >&2; exit 1; }
lines=$(($(wc -l <"$work/buffered.txt") - 1))

for ((run = 0; run < runs; ++run)); do
  timed "$work/buffered.times" "$work/buffered.txt" "$tolvek" -l "$archive"
  timed "$work/plain.times" "$work/plain.txt" "$unbuffered" -l "$archive"
done

buffered=$(median "$work/buffered.times" 1)
plain=$(median "$work/plain.times" 1)
buffered_rss=$(largest "$work/buffered.times" 2)
plain_rss=$(largest "$work/plain.times" 2)

echo "Listing of $lines entries ($((archive_bytes / 1048576)) MiB archive) into a file," \
  "median of $runs runs, $(nproc) CPUs"
echo
echo "| reading | median time | peak memory | system calls (reads) |"
echo "|---|---:|---:|---:|"
read -r buffered_calls buffered_reads < <(syscalls "$tolvek" -l "$archive")
read -r plain_calls plain_reads < <(syscalls "$unbuffered" -l "$archive")
echo "| buffered (Tolvek) | ${buffered} s | ${buffered_rss} KiB | $buffered_calls ($buffered_reads) |"
echo "| one call per field (TolvekUnbuffered) | ${plain} s | ${plain_rss} KiB |" \
  "$plain_calls ($plain_reads) |"
echo
awk -v b="$buffered" -v p="$plain" -v r="$buffered_rss" 'BEGIN {
  ratio = p / b
  printf "plain / buffered: %.1f times (target: at least 20)\n", ratio
  printf "buffered peak memory: %.2f MiB (target: under 4 MiB)\n", r / 1024
  if (ratio < 20 || r >= 4096) { print "TARGET MISSED"; exit 1 }
}'
