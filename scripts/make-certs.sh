#!/usr/bin/env bash
# make-certs.sh FOLDER [DAYS]: makes a throwaway CA and a server certificate
# for localhost and 127.0.0.1 signed by it, in FOLDER (ca.pem, ca.key,
# server.pem, server.key), and puts the CA under the three names the relay
# trusts (cacert.pem, newcert.pem, LANcert.pem). The keys are readable by the
# user only. Prints openssl's output only when it fails.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 FOLDER [DAYS]" >&2; exit 2; }
folder=$1
days=${2:-2}

ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
mkdir -p "$folder"
(
  cd "$folder"
  umask 077
  openssl req -x509 "${ec[@]}" -days "$days" -subj "/CN=Veltrop Local CA" -keyout ca.key -out ca.pem \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
  openssl req -new "${ec[@]}" -subj "/CN=localhost" -keyout server.key -out server.csr
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >server.ext
  openssl x509 -req -days "$days" -in server.csr -CA ca.pem -CAkey ca.key -set_serial 1 \
    -extfile server.ext -out server.pem
  chmod 644 ca.pem server.pem
  for name in cacert.pem newcert.pem LANcert.pem; do cp ca.pem "$name"; done
) >"$folder/openssl.log" 2>&1 || { cat "$folder/openssl.log" >&2; exit 1; }
