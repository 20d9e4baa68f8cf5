#!/usr/bin/env bash
# Runs the real program under Xvfb against the TLS test peer, started as its
# menu entry starts it (it works in its per-user folder, made owner-only, and
# finds its trusted certificates there): the window appears titled
# "Skyweave Link 1.1.0.3", connects (the peer receives connection_start),
# stays open on Escape, and its close box ends the program after the
# 2-second pause, sending session_disconnect twice (close, then
# teardown) and connection_stop, and writing the settings file. Run with
# VELTROP_LOG=1, it writes its log lines to standard error with a time stamp,
# and nothing there comes from GTK or GLib (warnings, criticals). Leaves a
# screenshot in the artefact folder. Exits 77 (skipped) outside the
# loopback-only namespace, since the program joins a multicast group.
# usage: veltrop_window_test.sh <veltrop> <veltrop-tls-peer> <close-window> <artefact folder>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/shell.sh"
program=$(realpath "$1")
peer=$(realpath "$2")
close_window=$(realpath "$3")
artefacts=$4
needs_netns "the program joins a multicast group"
mkdir -p "$artefacts"
work=$(mktemp -d)
xvfb_pid=
peer_pid=
program_pid=

cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- peer output:"; cat "$work/peer.out" 2>/dev/null
  echo "--- program output:"; cat "$work/program.err" 2>/dev/null
  exit 1
}


"$here/../../scripts/make-certs.sh" "$work" || fail "openssl"

"$peer" --cert "$work/server.pem" --key "$work/server.key" --port 0 >"$work/peer.out" 2>&1 &
peer_pid=$!
wait_for 30 grep -q '^listening on ' "$work/peer.out" || fail "the TLS peer did not start"
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/peer.out")

export XDG_CONFIG_HOME=$work/config
settings=$XDG_CONFIG_HOME/Quorvane/Veltrop.conf
mkdir -p "$(dirname "$settings")"
printf '[Comm]\nServer=localhost:%s\nJobname=previous\n' "$port" >"$settings"

start_xvfb

# Started as the menu entry starts it: from / with the entry's arguments. It
# finds its trusted certificates in its per-user folder, which starts out
# open to others and is closed to them.
folder=$XDG_CONFIG_HOME/Quorvane/Veltrop
mkdir -p -m 755 "$folder"
cp "$work"/{cacert,newcert,LANcert}.pem "$folder/"
read -r -a entry_args < <(sed -n 's/^Exec=veltrop //p' "$here/../../packaging/veltrop.desktop")
(cd / && VELTROP_LOG=1 exec "$program" "${entry_args[@]}") >"$work/program.out" 2>"$work/program.err" &
program_pid=$!

title='^Skyweave Link 1\.1\.0\.3$'
wait_for 30 timeout 5 xdotool search --onlyvisible --name "$title" || fail "no visible window titled Skyweave Link 1.1.0.3"
wid=$(timeout 10 xdotool search --onlyvisible --name "$title" | head -n1)
wait_for 30 grep -q '{"func":"connection_start"}' "$work/peer.out" || fail "the program did not connect to the peer"
[ "$(readlink "/proc/$program_pid/cwd")" = "$folder" ] || fail "the program does not work in $folder"
[ "$(stat -c %a "$folder")" = 700 ] || fail "$folder is not owner-only"

timeout 10 xdotool mousemove --window "$wid" 20 20
timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || true
timeout 10 xdotool key Escape
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after Escape"
timeout 10 xdotool search --onlyvisible --name "$title" >/dev/null || fail "the window closed after Escape"

# Let a few timer ticks pass so the screenshot shows the settled window.
sleep 1
timeout 30 import -window root "$artefacts/veltrop_window.png" || fail "no screenshot"

closed_at=$SECONDS
"$close_window" "$wid" || fail "could not press the close box"
program_running() { kill -0 "$program_pid" 2>/dev/null; }
wait_for 30 eval '! program_running' || fail "the program did not end after its close box"
took=$((SECONDS - closed_at))
wait "$program_pid"; status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program exited with $status"
((took >= 2)) || fail "the program ended after ${took}s, without its 2-second pause"

disconnects=$(grep -c '"func":"session_disconnect"' "$work/peer.out")
[ "$disconnects" -eq 2 ] || fail "$disconnects session_disconnect requests instead of 2"
grep -q '{"func":"connection_stop"}' "$work/peer.out" || fail "no connection_stop"

grep -q '^Jobname=VT-[0-9]\{4\}-[0-9]\{2\}\.[0-9]\{2\}$' "$settings" || fail "the settings file does not hold the default session name"
grep -q "^Server=localhost:$port\$" "$settings" || fail "the settings file lost the server"
grep -q '^Public=1$' "$settings" || fail "the settings file does not hold Public=1"

grep -qE "^${log_stamp}Verifying: /CN=localhost$" "$work/program.err" || fail "no time-stamped log line of the handshake"
no_toolkit_warnings "$work/program.err"
echo "window test passed in ${took}s of closing; screenshot: $artefacts/veltrop_window.png"
