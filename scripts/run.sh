#!/usr/bin/env bash
# Installs what is missing, builds Veltrop and runs the whole relay on this
# machine: the local session server on localhost:4020, a viewer that prints
# what the session "Demo" carries, and the relay itself: the window, or the
# console front end when there is no display (no DISPLAY, or
# VELTROP_CONSOLE=1). The run folder (run/ here, or $VELTROP_RUN_DIR) holds
# throwaway certificates made for the server and is the relay's working
# directory; the logs are there too. Ending the relay (closing the window,
# Ctrl-C in the console) ends the server and the viewer.
#
# usage: scripts/run.sh [FILE]   FILE: the file to relay (default run/feed.log)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTROP_BUILD_DIR:-$root/build}
run=${VELTROP_RUN_DIR:-$root/run}
session=Demo
console=0
if [ -z "${DISPLAY:-}" ] || [ "${VELTROP_CONSOLE:-0}" = 1 ]; then
  console=1
fi

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(veltrop-console veltrop-server veltrop-viewer)
[ "$console" = 1 ] || targets+=(veltrop)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

mkdir -p "$run"
run=$(cd "$run" && pwd)
feed=$(realpath -m "${1:-$run/feed.log}")
[ -e "$feed" ] || : >"$feed"

# A CA that the program trusts under its three certificate names, and a
# certificate for localhost signed by it, made once for the run folder.
[ -s "$run/server.pem" ] || "$root/scripts/make-certs.sh" "$run" 365
# The demo session's password, readable by this user only.
[ -s "$run/password" ] || (umask 077 && echo demo >"$run/password")
password=$(head -n1 "$run/password")

# What this script started, ended by process id when it ends.
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

"$build/tools/veltrop-server" --cert "$run/server.pem" --key "$run/server.key" --port 4020 \
  >"$run/server.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
  grep -q '^listening on ' "$run/server.log" && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
grep -q '^listening on ' "$run/server.log" || {
  echo "The session server did not start on port 4020:" >&2
  cat "$run/server.log" >&2
  exit 1
}

# The viewer waits for the session to be opened and writes its stream; in
# the console its bytes would mix with the status lines, so they go to a file.
viewer=("$build/tools/veltrop-viewer" --session "$session" --password-file "$run/password" --ca "$run/ca.pem")
if [ "$console" = 1 ]; then
  "${viewer[@]}" --output "$run/viewer.out" 2>"$run/viewer.log" &
else
  "${viewer[@]}" 2>"$run/viewer.log" &
fi
pids+=("$!")

cat <<EOT

The local session server listens on localhost:4020 (log: $run/server.log).
A viewer waits for the session "$session" and prints what it receives$([ "$console" = 1 ] && echo " into
$run/viewer.out (watch it with: tail -f $run/viewer.out)").
Append to the file being relayed from another terminal, for example:
    while sleep 1; do date >>$feed; done
EOT

cd "$run"
if [ "$console" = 1 ]; then
  echo "Starting the console front end on $feed; Ctrl-C ends everything."
  echo
  "$build/app/console/veltrop-console" --session "$session" --file "$feed" \
    --password-file "$run/password" || true
else
  cat <<EOT
In the window: type the Session name $session and the Password $password, choose File,
press Start and pick $feed. Closing the window ends everything.

EOT
  "$build/app/veltrop" || true
fi
