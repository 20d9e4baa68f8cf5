#!/usr/bin/env bash
# Runs the fuzz targets for a bounded time or number of runs each, one after
# the other, and prints per target the runs done, the speed and any finding.
#
#   scripts/fuzz.sh [-t SECONDS] [-r RUNS] [TARGET...]
#
# -t and -r bound each target (both may be given; the default is -t 60).
# Without TARGETs it runs every fuzz target the build defines. It configures
# and builds the address-sanitizer build (build-asan, as scripts/test.sh) with
# clang and the fuzz targets when needed. Each target starts from its seeds in
# fuzz/corpus/<name> and writes new inputs and findings only into a scratch
# folder of its own under ${TMPDIR:-/tmp}; the seeds are never changed. A
# finding is a crash, a leak, a time-out or an out-of-memory input; the script
# ends with status 1 when any target had one.
#
# Every target runs inside scripts/in-netns.sh, so the worker's LAN group
# join stays on loopback.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan

seconds="" runs=""
while getopts "t:r:h" option; do
  case $option in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
for value in "$seconds" "$runs"; do
  [[ -z $value || $value =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: -t and -r take a positive count" >&2; exit 2; }
done
[[ -n $seconds || -n $runs ]] || seconds=60

if ! grep -qs '^VELTROP_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTROP_SANITIZE=address,undefined -DVELTROP_FUZZ=ON -DVELTROP_GUI=OFF -DVELTROP_BENCH=OFF >/dev/null
fi

# The fuzz targets are the tests labelled fuzz, each named after its binary.
if [ $# -eq 0 ]; then
  mapfile -t targets < <(ctest --test-dir "$build" -N -L '^fuzz$' | sed -n 's/^ *Test *#[0-9]*: *\([A-Za-z0-9_]*_fuzz\)$/\1/p')
else
  targets=("$@")
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz targets found in $build" >&2; exit 2; }
nice cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

limits=()
[ -z "$seconds" ] || limits+=(-max_total_time="$seconds")
[ -z "$runs" ] || limits+=(-runs="$runs")

found=0
for target in "${targets[@]}"; do
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/veltrop-fuzz.$target.XXXXXX")
  mkdir "$scratch/corpus"
  status=0
  nice "$root/scripts/in-netns.sh" "$build/fuzz/$target" "${limits[@]}" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$scratch/" "$scratch/corpus" "$root/fuzz/corpus/$target" \
    >"$scratch/log" 2>&1 || status=$?
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/log" | tail -1)
  [ -n "$done_runs" ] || done_runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$scratch/log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$scratch/log" | tail -1)
  findings=$(find "$scratch" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  echo "$target: ${done_runs:-0} runs, ${speed:-?} exec/s, corpus $(ls "$scratch/corpus" | wc -l) new inputs, log $scratch/log"
  if [ -n "$findings" ] || [ $status -ne 0 ]; then
    found=1
    echo "$target: FINDING (exit status $status): ${findings:-see the log}"
    grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$scratch/log" || true
  fi
done
exit $found
