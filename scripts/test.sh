#!/usr/bin/env bash
# Installs what is missing, builds Veltrop with every test, runs the sanitizer
# builds of the tests that have them, then runs the whole suite inside a
# loopback-only network namespace. Ends with ctest's summary line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"

configure() {  # build folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

configure "$root/build"
cmake --build "$root/build" -j "$jobs"

# Address and undefined-behaviour sanitizers over the parsing and encoding
# tests and the fuzz targets; thread sanitizer over the tests that run the
# worker thread.
for kind in asan tsan; do
  case $kind in
    asan) sanitize=address,undefined fuzz=ON ;;
    tsan) sanitize=thread fuzz=OFF ;;
  esac
  dir="$root/build-$kind"
  CXX=clang++ configure "$dir" -DVELTROP_SANITIZE=$sanitize -DVELTROP_FUZZ=$fuzz -DVELTROP_GUI=OFF -DVELTROP_BENCH=OFF
  cmake --build "$dir" -j "$jobs" --target ${kind}_tests
  "$root/scripts/in-netns.sh" ctest --test-dir "$dir" -L "^$kind\$" --output-on-failure -j "$jobs"
done

"$root/scripts/in-netns.sh" ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
