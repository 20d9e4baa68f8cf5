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
if [ -z "${VELTROP_NETNS:-}" ]; then
  echo "run it inside scripts/in-netns.sh: the relay joins the LAN group" >&2
  exit 2
fi

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$root/scripts/make-certs.sh" "$work" >/dev/null 2>&1
echo bench-pw >"$work/password"

"$build/tools/veltrop-server" --cert "$work/server.pem" --key "$work/server.key" >"$work/server.out" 2>&1 &
pids+=($!)
for _ in $(seq 300); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.1; done

: >"$work/input.log"
(cd "$work" && exec "$build/app/console/veltrop-console" --session Bench --file "$work/input.log" \
  --password-file "$work/password") >"$work/relay.out" 2>&1 &
relay=$!
pids+=("$relay")
for _ in $(seq 600); do grep -q 'Session status: Session .* opened' "$work/relay.out" && break; sleep 0.1; done

head -c $((16 << 20)) /dev/urandom >"$work/source"
(for _ in $(seq $((mib / 16))); do cat "$work/source" >>"$work/input.log"; done) &
pids+=($!)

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
echo "session server: $(memory "${pids[0]}")"
grep -a 'Stream cache' "$work/relay.out" || true
