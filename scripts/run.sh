#!/usr/bin/env bash
# Installs what is missing, builds Veltrop and opens its window, connected to
# a local TLS peer on localhost:4020 that stands in for the session server:
# it accepts the connection and records what the program sends, without
# answering session requests. The run folder (run/ here, or $VELTROP_RUN_DIR)
# holds throwaway certificates made for it and is the window's working
# directory; the peer's log is run/peer.log. Closing the window ends both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
run=${VELTROP_RUN_DIR:-$root/run}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target Veltrop veltrop-tls-peer

# A CA that the program trusts under its three certificate names, and a
# certificate for localhost signed by it.
mkdir -p "$run"
if [ ! -s "$run/server.pem" ]; then
  (
    cd "$run"
    ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    openssl req -x509 "${ec[@]}" -days 365 -subj "/CN=Veltrop Local CA" -keyout ca.key -out ca.pem \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    openssl req -new "${ec[@]}" -subj "/CN=localhost" -keyout server.key -out server.csr
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >server.ext
    openssl x509 -req -days 365 -in server.csr -CA ca.pem -CAkey ca.key -set_serial 1 \
      -extfile server.ext -out server.pem
    chmod 600 ca.key server.key
  ) >"$run/openssl.log" 2>&1 || { cat "$run/openssl.log"; exit 1; }
fi
for name in cacert.pem newcert.pem LANcert.pem; do cp "$run/ca.pem" "$run/$name"; done

"$build/tools/veltrop-tls-peer" --cert "$run/server.pem" --key "$run/server.key" --port 4020 \
  >"$run/peer.log" 2>&1 &
peer_pid=$!
trap 'kill "$peer_pid" 2>/dev/null; wait "$peer_pid" 2>/dev/null' EXIT
for _ in $(seq 100); do
  grep -q '^listening on ' "$run/peer.log" && break
  kill -0 "$peer_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^listening on ' "$run/peer.log" || {
  echo "The local TLS peer did not start on port 4020:" >&2
  cat "$run/peer.log" >&2
  exit 1
}

cd "$run"
"$build/app/Veltrop"
