#!/usr/bin/env bash
# Resident memory of the whole console relay over a long feed on loopback:
# the local session server, and the console front end following a file that
# grows by MiB mebibytes of random bytes as fast as the disk takes them. Every
# 10 s it prints how much the relay has sent and its VmRSS and VmHWM (from
# /proc/PID/status); it ends when all is sent or after a bounded time.
# Figures only: nothing is asserted.
# usage: scripts/in-netns.sh bench/relay_memory.sh BUILD_DIR [MiB]  (default 1024)
set -euo pipefail
build=$(realpath "$1")
mib=${2:-1024}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/relay_setup.sh"
relay_setup

start_server
: >"$work/input.log"
start_console Bench "$work/input.log" "$work/relay.out"
relay=$console_pid

head -c $((16 << 20)) /dev/urandom >"$work/source"
(for _ in $(seq $((mib / 16))); do cat "$work/source" >>"$work/input.log"; done) &
started $!

total=$((mib / 16 * 16 << 20))
memory() { awk '/^(VmRSS|VmHWM):/ { printf "%s %6.1f MiB  ", $1, $2 / 1024 }' "/proc/$1/status"; }
start=$(date +%s)
sent=0
# Bounded: at 1 MB/s at least, plus two minutes.
while ((sent < total && $(date +%s) - start < (total >> 20) + 120)); do
  sleep 10
  sent=$(grep -a '^Data transferred: ' "$work/relay.out" | tail -n 1 | cut -d' ' -f3)
  sent=${sent:-0}
  elapsed=$(($(date +%s) - start))
  printf '%4d s  sent %6d MiB  %5.1f MB/s  relay %s\n' "$elapsed" $((sent >> 20)) \
    "$(echo "$sent / 1000000 / $elapsed" | bc -l)" "$(memory "$relay")"
done
echo "session server: $(memory "$server_pid")"
grep -a 'Stream cache' "$work/relay.out" || true
