#!/usr/bin/env bash
# Extraction benchmark: Tolvek against tar on the same files. For each of three generated
# archives (large entries mostly packed; the same entries all plain; 200,000 small entries mostly
# packed in 300 directories) it extracts the archive once with Tolvek, makes an uncompressed tar
# of that tree, then extracts the archive with `Tolvek -ep` and the tar with `tar -xf`,
# alternating, RUNS times each, every run into a fresh directory on the same file system. Prints
# the median times, the ratio Tolvek/tar and Tolvek's peak memory.
#
#   cmake --preset bench && cmake --build --preset bench
#   bench/extract.sh [build-dir]        build-dir defaults to build/bench
#
# Environment: RUNS (default 5); BENCH_WORK, the scratch directory (default inside build-dir),
# which needs about 3 GB free at the peak. Everything made there is removed at the end.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/statistics.sh
. "$root/bench/statistics.sh"
build="$(cd "${1:-$root/build/bench}" && pwd)"
runs="${RUNS:-5}"
tolvek="$build/programs/Tolvek"
generator="$build/bench/MakeBenchArchive"
for tool in "$tolvek" "$generator"; do
  if [ ! -x "$tool" ]; then
    echo "missing $tool: configure with TOLVEK_BUILD_BENCH=ON and build first" >&2
    exit 1
  fi
done

work="$(mktemp -d "${BENCH_WORK:-$build}/extract.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Each run's directory is a "top directory" for ext4's allocator, which then places it away from
# the inodes of the run just removed: on ext4 without a journal, creating files next to inodes
# deleted a moment ago makes the allocator pass over them one by one, a cost that grows with
# every removed run. Elsewhere the flag means nothing, and it is not needed.
chattr +T "$work" 2>/dev/null || true
echo "scratch: $work"
df -h "$work" | tail -n 1
# At the peak: the many-small archive, its tar and one extracted tree of it.
needed_kib=$((3 * 1024 * 1024))
if (($(df --output=avail -k "$work" | tail -n 1) < needed_kib)); then
  echo "need 3 GiB free in $work" >&2
  exit 1
fi

# Runs a command in a new directory $1; appends "seconds peak-KiB" to the results file $2; then
# removes the directory. Nothing is synced between runs: a tree removed before the system writes
# it back never had disk blocks allocated, so its removal is quick (on a file system mounted with
# discard, freeing allocated blocks waits for the device, file by file).
timed() {
  local directory="$1" results="$2"
  shift 2
  local start end
  mkdir "$directory"
  start=$EPOCHREALTIME
  (cd "$directory" && /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null)
  end=$EPOCHREALTIME
  rm -rf "$directory"
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }') $(cat "$work/rss")" \
    >>"$results"
}

mib() {  # bytes of a file or tree, in MiB
  du -sb "$1" | awk '{ printf "%.0f", $1 / 1048576 }'
}

table="$work/table"
: >"$table"

# bench NAME TARGET GENERATOR-OPTIONS...
bench() {
  local name="$1" target="$2"
  shift 2
  local archive="$work/$name.dat" tarball="$work/$name.tar" tree="$work/$name.tree"
  echo "== $name: $*"
  "$generator" "$@" "$archive"
  mkdir "$tree"
  (cd "$tree" && "$tolvek" -ep "$archive" >"$work/$name.log") ||
    { echo "Tolvek failed on $name:" >&2; tail -n 2 "$work/$name.log" >&2; exit 1; }
  local files directories
  files=$(find "$tree" -type f | wc -l)
  directories=$(find "$tree" -mindepth 1 -type d | wc -l)
  tar -cf "$tarball" -C "$tree" .
  local blocks_compressed blocks_stored
  blocks_compressed=$(sed -n 's/.*file  //p' "$work/$name.log" | tr -cd '#' | wc -c)
  blocks_stored=$(sed -n 's/.*file  //p' "$work/$name.log" | tr -cd '.' | wc -c)
  local tree_mib archive_mib tar_mib
  tree_mib=$(mib "$tree") archive_mib=$(mib "$archive") tar_mib=$(mib "$tarball")
  if [ "$name" = packed ] && [ -d "$work/plain.tree" ]; then
    # Same seed, same names and contents: the packed entries must come out as the plain ones.
    diff -r "$work/plain.tree" "$tree" >/dev/null ||
      { echo "packed and plain trees differ" >&2; exit 1; }
    echo "packed tree equals plain tree"
  fi
  [ "$name" = plain ] || rm -rf "$tree"
  echo "$files files in $directories directories, $tree_mib MiB; archive $archive_mib MiB," \
    "tar $tar_mib MiB; $blocks_compressed compressed blocks, $blocks_stored stored blocks or" \
    "plain pieces"
  df -h "$work" | tail -n 1
  # The archive and the tar go to disk now rather than during a run.
  sync

  # Alternating, and each one first in every other round.
  for ((run = 0; run < runs; ++run)); do
    if ((run % 2 == 0)); then
      timed "$work/$name.out$run.tolvek" "$work/$name.tolvek" "$tolvek" -ep "$archive"
      timed "$work/$name.out$run.tar" "$work/$name.tar.times" tar -xf "$tarball"
    else
      timed "$work/$name.out$run.tar" "$work/$name.tar.times" tar -xf "$tarball"
      timed "$work/$name.out$run.tolvek" "$work/$name.tolvek" "$tolvek" -ep "$archive"
    fi
  done
  echo "Tolvek: $(cut -d' ' -f1 "$work/$name.tolvek" | tr '\n' ' ')s;" \
    "tar: $(cut -d' ' -f1 "$work/$name.tar.times" | tr '\n' ' ')s"

  local t_tolvek t_tar rss
  t_tolvek=$(median "$work/$name.tolvek" 1)
  t_tar=$(median "$work/$name.tar.times" 1)
  rss=$(largest "$work/$name.tolvek" 2)
  awk -v n="$name" -v f="$files" -v d="$directories" -v m="$tree_mib" -v a="$archive_mib" \
    -v tv="$t_tolvek" -v tt="$t_tar" -v r="$rss" -v goal="$target" 'BEGIN {
    ratio = tv / tt
    printf "| %s | %d files, %d dirs, %d MiB (archive %d MiB) | %.3f s | %.3f s | %.2f | %s %s | %d KiB |\n",
      n, f, d, m, a, tv, tt, ratio, (ratio <= goal ? "<=" : "MISSED, >"), goal, r
  }' >>"$table"
  rm -f "$archive" "$tarball"
}

# The many small entries first, before the large archives' removals; then plain and packed,
# which share a seed, so that the packed tree is checked against the plain one.
bench many 0.9 --entries=200000 --directories=300 --min-size=64 --max-size=16384 --packed=90 \
  --incompressible=15 --seed=12
large=(--entries=120 --directories=12 --min-size=262144 --max-size=8388608 --incompressible=15)
bench plain 0.9 "${large[@]}" --packed=0 --seed=11
bench packed 1.2 "${large[@]}" --packed=90 --seed=11
rm -rf "$work/plain.tree"

echo
echo "Extraction, median of $runs runs each, $(nproc) CPUs, $(df -T "$work" | awk 'NR == 2 {
  print $2 }') file system"
echo
echo "| archive | contents | Tolvek | tar -xf | Tolvek/tar | target | Tolvek peak memory |"
echo "|---|---|---:|---:|---:|---|---:|"
cat "$table"
! grep -q MISSED "$table"
