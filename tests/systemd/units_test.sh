#!/usr/bin/env bash
# systemd-analyze verify passes on every unit we ship, without a word of
# warning (it reports an unknown key or a bad value but still exits 0), and
# without a running service manager. It insists that each ExecStart program
# exists, so it checks copies of the units that name this build's programs.
# A unit with a misspelt key must fail the same check, or the check shows
# nothing.
# usage: units_test.sh <folder of configured units> <installed bindir> <veltrop-console> <veltrop-server>
set -uo pipefail
units=$1 bindir=$2
console=$(realpath "$3")
server=$(realpath "$4")
if ! command -v systemd-analyze >/dev/null; then
  echo "skipped: no systemd-analyze (Debian package systemd)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# The user manager wants a runtime folder of its own.
mkdir -m 700 "$work/runtime"

# verify MODE UNIT: systemd-analyze verify in MODE (--system or --user);
# false, with its words shown, unless it exits 0 and says nothing.
verify() {
  local said
  said=$(cd "$work" && XDG_RUNTIME_DIR=$work/runtime systemd-analyze "$1" verify --man=no "$2" 2>&1)
  local status=$?
  [ -n "$said" ] && echo "$said"
  [ "$status" -eq 0 ] && [ -z "$said" ]
}

# copy UNIT: the configured unit with this build's programs, into $work.
copy() {
  sed -e "s|$bindir/veltrop-console|$console|g" -e "s|$bindir/veltrop-server|$server|g" \
    "$units/$1" >"$work/$1"
  grep -q "^ExecStart=$console \|^ExecStart=$server " "$work/$1" || fail "$1 runs no program of this build"
}

copy veltrop-console@.service
copy veltrop-server.service
verify --user "$work/veltrop-console@.service" || fail "veltrop-console@.service"
verify --system "$work/veltrop-server.service" || fail "veltrop-server.service"

sed -i 's/^Restart=/Restrat=/' "$work/veltrop-server.service"
verify --system "$work/veltrop-server.service" >/dev/null && fail "a misspelt key passed the check"
echo "PASS"
