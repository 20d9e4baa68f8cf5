#!/usr/bin/env bash
# Runs the wxWidgets demo dialog for real under Xvfb: its operations on the
# real controls must give what the dialog code expects, the window must appear
# with its title, see Escape and stay open, see Enter and stay open, take
# typed text, step the port field with the Up key, receive a wake-up and a
# close request posted from another thread, and end, all without a warning
# or critical message from GTK or GLib. Leaves a screenshot in the artefact
# folder.
# usage: wx_window_test.sh <demo program> <artefact folder>
set -uo pipefail
source "$(dirname "$0")/../support/shell.sh"
demo=$1
artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
xvfb_pid=
demo_pid=

cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- demo output:"; cat "$work/out" 2>/dev/null
  echo "--- demo errors:"; cat "$work/err" 2>/dev/null
  exit 1
}


start_xvfb

"$demo" >"$work/out" 2>"$work/err" &
demo_pid=$!
wait_for 30 grep -q '^shown$' "$work/out" || fail "the dialog did not initialise"
grep -q '^checks ok$' "$work/out" || fail "operations on the real controls"

title='^Skyweave Link 1\.1\.0\.3$'
wait_for 30 timeout 5 xdotool search --onlyvisible --name "$title" || fail "no visible window titled Skyweave Link 1.1.0.3"
wid=$(timeout 10 xdotool search --onlyvisible --name "$title" | head -n1)

# Without a window manager the keyboard follows the pointer and the focus.
timeout 10 xdotool mousemove --window "$wid" 20 20
timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || true

timeout 20 xdotool type --delay 20 abc
timeout 10 xdotool key Escape
wait_for 10 grep -q '^key 27$' "$work/out" || fail "the dialog never saw Escape"
timeout 10 xdotool key Return
wait_for 10 grep -q '^ok$' "$work/out" || fail "Enter did not reach the dialog as OK"
sleep 0.5
kill -0 "$demo_pid" 2>/dev/null || fail "the program ended after Escape or Enter"
timeout 10 xdotool search --onlyvisible --name "$title" >/dev/null || fail "the window closed after Escape or Enter"
grep -q '^cancel' "$work/out" && fail "Escape or Enter cancelled the dialog"

# Tab to the port field, then the Up key steps its up-down control. The
# dialog sees keys in order, so once it reports Up the step is done, before
# the close request below can overtake it.
timeout 10 xdotool key Tab Tab Up
wait_for 30 grep -q '^key 315$' "$work/out" || fail "the dialog never saw the Up key"

timeout 30 import -window root "$artefacts/ui_window.png" || fail "no screenshot"

kill -USR1 "$demo_pid"
wait_for 10 grep -q '^wake$' "$work/out" || fail "a wake-up posted from another thread did not arrive"

kill -TERM "$demo_pid"
wait_for 10 grep -q '^cancel ' "$work/out" || fail "a posted close request did not reach Cancel"
grep -q '^cancel user=abc ' "$work/out" || fail "typed text did not reach the user name field"
grep -q ' port=21$' "$work/out" || fail "the Up key in the port field did not step it from 20 to 21"
demo_running() { kill -0 "$demo_pid" 2>/dev/null; }
wait_for 10 eval '! demo_running' || fail "the program did not end after its dialog ended"
wait "$demo_pid"; status=$?
demo_pid=
[ "$status" -eq 0 ] || fail "the program exited with $status"
no_toolkit_warnings "$work/err"
echo "window test passed; screenshot: $artefacts/ui_window.png"
