#!/usr/bin/env bash
# The tools' command lines: numbers out of range or not numbers, missing
# required options, unknown or shortened option names and stray words all end
# the program with status 2 and say what was wrong; --help prints the options
# and ends with 0. None of these cases starts a server or opens a socket.
# usage: command_lines.sh <veltrop-server> <veltrop-tls-peer> <veltrop-announce> <veltrop-viewer>
set -uo pipefail
declare -A program=([server]=$1 [peer]=$2 [announce]=$3 [viewer]=$4)
failures=0

# tool | arguments | expected status | text expected in the output
cases=(
  "server|--cert a --key b --port 70000|2|'--port' is invalid"
  "server|--cert a --key b --port -1|2|'--port' is invalid"
  "server|--cert a --key b --port 80x|2|'--port' is invalid"
  "server|--cert a|2|'--key' is required"
  "server|--cert a --key b --idle-timeout 0|2|'--idle-timeout' is invalid"
  "server|--cert a --key b --idle-timeout 86401|2|'--idle-timeout' is invalid"
  "server|--cert a --key b --max-connections 0|2|'--max-connections' is invalid"
  "server|--cert a --key b --max-per-address -3|2|'--max-per-address' is invalid"
  "server|--cert a --key b --max-queued-mib 1025|2|'--max-queued-mib' is invalid"
  "server|--cert a --key b --max-queued-mib 0.5|2|'--max-queued-mib' is invalid"
  "peer|--cert a --key b --status 9999999999|2|'--status' is invalid"
  "peer|--cert a --key b --port 65536|2|'--port' is invalid"
  "announce|--address x --ttl 256|2|'--ttl' is invalid"
  "announce|--address x --ttl -1|2|'--ttl' is invalid"
  "announce|--address x --interval 0|2|'--interval' is invalid"
  "announce|--ttl 0|2|'--address' is required"
  "viewer|--session s --bytes -5|2|'--bytes' is invalid"
  "viewer|--session s --wait ten|2|'--wait' is invalid"
  "viewer|--session s --pass secret|2|unrecognised option '--pass'"
  "viewer|--session s stray|2|too many positional options"
  "viewer|--session|2|'--session' is missing"
  "viewer|--help|0|--password-file"
  "server|--help|0|--port"
  "server|--help|0|--idle-timeout"
  "server|--help|0|--max-connections"
  "server|--help|0|--max-per-address"
  "server|--help|0|--max-queued-mib"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r tool args status text <<<"$entry"
  # shellcheck disable=SC2086  # the arguments are words on purpose
  output=$(timeout 10 "${program[$tool]}" $args 2>&1 </dev/null)
  got=$?
  if [ "$got" != "$status" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAIL: $tool $args: status $got (expected $status), output:"
    echo "$output" | head -n 5
    failures=$((failures + 1))
  fi
done
echo "${#cases[@]} command lines, $failures failed"
((failures == 0))
