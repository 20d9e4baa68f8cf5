#!/usr/bin/env bash
# Installs what is missing, builds Veltrop with every test, runs the sanitizer
# builds of the tests that have them, then runs the whole suite inside a
# loopback-only network namespace. Every stage runs even when an earlier one
# failed; the failed ones are named at the end, after ctest's summary of the
# full suite, and make the script exit non-zero.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh" || exit

configure() {  # build folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

failed=()
stage() {  # name, command...: runs the command and notes the name if it fails
  local name=$1; shift
  "$@" || failed+=("$name")
}

build_all() {
  configure "$root/build" && cmake --build "$root/build" -j "$jobs"
}

# Address and undefined-behaviour sanitizers over the parsing and encoding
# tests and the fuzz targets; thread sanitizer over the tests that run the
# worker thread.
sanitized_tests() {  # asan or tsan
  local kind=$1 sanitize fuzz
  case $kind in
    asan) sanitize=address,undefined fuzz=ON ;;
    tsan) sanitize=thread fuzz=OFF ;;
  esac
  local dir="$root/build-$kind"
  CXX=clang++ configure "$dir" -DVELTROP_SANITIZE=$sanitize -DVELTROP_FUZZ=$fuzz -DVELTROP_GUI=OFF -DVELTROP_BENCH=OFF &&
    cmake --build "$dir" -j "$jobs" --target ${kind}_tests &&
    "$root/scripts/in-netns.sh" ctest --test-dir "$dir" -L "^$kind\$" --output-on-failure -j "$jobs"
}

full_suite() {
  "$root/scripts/in-netns.sh" ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
}

stage build build_all
stage asan sanitized_tests asan
stage tsan sanitized_tests tsan
# The full suite runs what the first stage built.
if [[ " ${failed[*]} " == *" build "* ]]; then
  echo "The build failed, so the full suite did not run."
else
  stage suite full_suite
fi

if ((${#failed[@]})); then
  echo "Failed stages: ${failed[*]}"
  exit 1
fi
