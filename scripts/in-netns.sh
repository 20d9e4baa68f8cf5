#!/usr/bin/env bash
# Runs a command inside a network namespace of its own that has only the
# loopback interface, with a multicast route on it: the program's LAN listener
# joins its group there, and no test traffic can leave the machine.
# Inside, VELTROP_NETNS=1 tells the tests that they may use multicast.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

flags=(-n)
[ "$(id -u)" -eq 0 ] || flags=(-r -n)
exec unshare "${flags[@]}" -- bash -c '
  ip link set lo up
  ip route add 224.0.0.0/4 dev lo
  export VELTROP_NETNS=1
  exec "$@"' bash "$@"
