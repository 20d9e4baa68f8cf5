#!/usr/bin/env bash
# One end-to-end scenario of the relay on this machine: the local session
# server, viewers, the LAN announcer and relays (the console front end, the
# window program under Xvfb) as separate processes on loopback.
# usage: e2e.sh SCENARIO <veltrop-console> <veltrop-server> <veltrop-viewer> <veltrop-announce> [<veltrop>]
# (the window program only for window_file_feed)
# Exits 77 (skipped) outside the loopback-only namespace: the relays join the
# LAN group.
set -uo pipefail
scenario=$1
console=$(realpath "$2")
server=$(realpath "$3")
viewer=$(realpath "$4")
announce=$(realpath "$5")
window=${6:+$(realpath "$6")}
here=$(dirname "$(realpath "$0")")
source "$here/../support/shell.sh"
needs_netns "the relays join a multicast group"
# The scenarios with a relay of another user look at /dev/shm, so they get
# one of their own, which nothing else on the machine writes into: a fresh
# tmpfs in a mount namespace of their own.
case $scenario in
  two_users | killed_relay)
    if [ -z "${E2E_OWN_SHM:-}" ]; then
      if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: running a relay as another user needs root"
        exit 77
      fi
      exec unshare -m -- bash -c 'mount -t tmpfs -o mode=1777 e2e-shm /dev/shm &&
        E2E_OWN_SHM=1 exec bash "$0" "$@"' "$0" "$@"
    fi
    ;;
esac
. "$here/e2e_lib.sh"

opened='Session status: Session .* opened'
mib=$((1024 * 1024))

# A writer appends 1 MiB in bursts to the file the relay follows; the viewer
# receives exactly those bytes. The relay's log holds neither the password
# nor stream bytes.
file_feed() {
  random_file "$work/source" $mib
  : >"$work/input.log"
  start_relay relay --session Feed --file "$work/input.log"
  wait_line 60 "$work/relay.out" "$opened"
  start_viewer viewer Feed
  append_bursts "$work/source" "$work/input.log" 0 $mib
  wait_size 120 "$work/viewer.bin" $mib
  same_bytes "$work/source" "$work/viewer.bin"
  no_secrets_logged relay "$work/source"
}

# A viewer that joins after 500 KiB gets them by replay, then the live rest.
late_joiner() {
  local early=$((500 * 1024))
  random_file "$work/source" $mib
  : >"$work/input.log"
  start_relay relay --session Late --file "$work/input.log"
  wait_line 60 "$work/relay.out" "$opened"
  append_bursts "$work/source" "$work/input.log" 0 $early
  wait_line 60 "$work/relay.out" "Data transferred: $early"
  start_viewer viewer Late
  append_bursts "$work/source" "$work/input.log" $early $mib
  wait_size 120 "$work/viewer.bin" $mib
  same_bytes "$work/source" "$work/viewer.bin"
}

# A writer writes into COM40 of a virtual pair; the relay reads COM41.
serial_feed() {
  local size=$((64 * 1024))
  random_file "$work/source" $size
  start_relay relay --session Serial --port 40
  wait_line 60 "$work/relay.out" "Input status: input opened"
  wait_line 60 "$work/relay.out" "$opened"
  [ -e "$ports/COM40" ] || fail "no COM40 in the ports folder"
  start_viewer viewer Serial
  # Kept open between bursts, so the pair's far end never sees a hang-up.
  exec 5>"$ports/COM40"
  local at=0 n
  while ((at < size)); do
    n=$((4096 < size - at ? 4096 : size - at))
    tail -c +$((at + 1)) "$work/source" | head -c "$n" >&5
    at=$((at + n))
    sleep 0.05
  done
  wait_size 120 "$work/viewer.bin" $size
  exec 5>&-
  same_bytes "$work/source" "$work/viewer.bin"
}

# The server dies mid-stream and comes back: the relay shows the loss and
# the reconnection; Start again opens a new stream from position 0, which a
# new viewer receives whole.
server_loss() {
  local half=$((256 * 1024))
  random_file "$work/source" $((2 * half))
  : >"$work/input.log"
  start_relay relay --session Loss --file "$work/input.log"
  wait_line 60 "$work/relay.out" "$opened"
  append_bursts "$work/source" "$work/input.log" 0 $half
  wait_line 60 "$work/relay.out" "Data transferred: $half"
  kill -KILL "$server_pid"
  wait "$server_pid" 2>/dev/null
  wait_line 90 "$work/relay.out" "Session status: Connection offline"
  start_server
  wait_for 90 eval "sed -n '/^Session status: Connection offline\$/,\$p' '$work/relay.out' | grep -qx 'Session status: Connected'" ||
    fail "no \"Connected\" after \"Connection offline\""
  append_bursts "$work/source" "$work/input.log" $half $((2 * half))
  kill -USR1 "$relay_pid"
  wait_for 60 eval "[ \$(grep -c '^Session status: Session .* opened\$' '$work/relay.out') -ge 2 ]" ||
    fail "Start again did not open the session on the new server"
  start_viewer viewer Loss
  wait_size 120 "$work/viewer.bin" $((2 * half))
  same_bytes "$work/source" "$work/viewer.bin"
}

# With the server setting "LAN:4020" the relay takes the announced server.
lan_fallback() {
  store_server "LAN:4020"
  "$announce" --address 127.0.0.1 --interface 127.0.0.1 --ttl 1 --interval 500 >"$work/announce.out" 2>&1 &
  pids+=("$!")
  start_relay relay --session Lan --connect-wait 60 --file "$work/input.log"
  wait_line 60 "$work/relay.out" "Session status: LAN Connected"
}

# A second relay joins the open session as alternate provider on its second
# Start; its input continues the stream after the first relay's.
two_providers() {
  local first=$((300 * 1024)) second=$((200 * 1024))
  random_file "$work/source1" $first
  random_file "$work/source2" $second
  : >"$work/input1.log"
  : >"$work/input2.log"
  start_relay relay1 --session Two --user First --file "$work/input1.log"
  wait_line 60 "$work/relay1.out" "$opened"
  append_bursts "$work/source1" "$work/input1.log" 0 $first
  wait_line 60 "$work/relay1.out" "Data transferred: $first"
  start_relay relay2 --session Two --user Second --file "$work/input2.log"
  local relay2=$relay_pid
  wait_line 60 "$work/relay2.out" "Session status: Session name in use. Hit start to join as alternate provider."
  kill -USR1 "$relay2"
  wait_line 60 "$work/relay2.out" "$opened"
  # The server sends the stream so far before the user list, so once the
  # list is shown the second relay holds the first relay's bytes.
  wait_line 60 "$work/relay2.out" 'Users: First (host); Second'
  start_viewer viewer Two
  append_bursts "$work/source2" "$work/input2.log" 0 $second
  cat "$work/source1" "$work/source2" >"$work/expected"
  wait_size 120 "$work/viewer.bin" $((first + second))
  same_bytes "$work/expected" "$work/viewer.bin"
  # The second relay's counter is its stream's length: its chunks went out
  # after the first relay's positions.
  wait_line 60 "$work/relay2.out" "Data transferred: $((first + second))"
}

# Relays of two users at once, this one and nobody: each starts while the
# other runs, and each viewer receives its own relay's feed. Neither relay
# maps or holds shared memory, and nothing is named in /dev/shm, so neither
# user can read the other's requests (password included) or stream.
two_users() {
  local size=$((256 * 1024))
  random_file "$work/mine.src" $size
  random_file "$work/theirs.src" $size
  : >"$work/mine.log"
  start_relay mine --session Mine --file "$work/mine.log"
  local mine=$relay_pid
  wait_line 60 "$work/mine.out" "$opened"
  start_other_relay theirs --session Theirs
  local theirs=$relay_pid theirs_feed=$other_feed
  wait_line 60 "$work/theirs.out" "$opened"
  runs_as $other_uid "$theirs"
  kill -0 "$mine" || fail "the first relay ended"
  start_viewer mine_viewer Mine
  start_viewer theirs_viewer Theirs
  append_bursts "$work/mine.src" "$work/mine.log" 0 $size &
  local writer=$!
  append_bursts "$work/theirs.src" "$theirs_feed" 0 $size
  wait "$writer"
  wait_size 120 "$work/mine_viewer.bin" $size
  wait_size 120 "$work/theirs_viewer.bin" $size
  same_bytes "$work/mine.src" "$work/mine_viewer.bin"
  same_bytes "$work/theirs.src" "$work/theirs_viewer.bin"
  no_shared_memory "$mine" "$theirs"
  shm_empty
}

# A relay killed with SIGKILL runs no shutdown. What it leaves behind stops
# no later relay: neither one of another user nor one of the same user.
killed_relay() {
  local size=$((64 * 1024))
  : >"$work/killed.log"
  start_relay killed --session Killed --file "$work/killed.log"
  local killed=$relay_pid
  wait_line 60 "$work/killed.out" "$opened"
  kill -KILL "$killed"
  wait "$killed" 2>/dev/null
  shm_empty

  start_other_relay theirs --session Theirs
  local theirs=$relay_pid
  wait_line 60 "$work/theirs.out" "$opened"
  runs_as $other_uid "$theirs"
  : >"$work/again.log"
  start_relay again --session Again --file "$work/again.log"
  wait_line 60 "$work/again.out" "$opened"
  random_file "$work/theirs.src" $size
  start_viewer viewer Theirs
  append_bursts "$work/theirs.src" "$other_feed" 0 $size
  wait_size 120 "$work/viewer.bin" $size
  same_bytes "$work/theirs.src" "$work/viewer.bin"
  no_shared_memory "$theirs" "$relay_pid"
  shm_empty
}

# Two relays of one user side by side, each run as its instance of the user
# unit (start_unit_relay): its own settings file (server and user name), its
# own options (its growing input file), its own password as a credential and
# its own session. Each viewer receives its own relay's feed byte for byte.
# The password stands on no command line and in no environment. Stopped as
# systemctl stop stops it (SIGTERM), a relay leaves its session (its viewer,
# which ends with the session, ends), saves its settings file and exits 0,
# while the other runs on.
service_relays() {
  local size=$((256 * 1024)) folder=$XDG_CONFIG_HOME/Quorvane/Veltrop r status
  local relays=$folder/relays
  local -A relay_of viewer_of
  mkdir -p "$relays" && chmod 700 "$folder" "$relays"
  # The trust files, by bare name in the unit's working folder.
  cp "$work"/{cacert,newcert,LANcert}.pem "$folder/"
  for r in North South; do
    printf '[Comm]\nServer=localhost:4020\nUsername=%s-host\n' "$r" >"$relays/$r.conf"
    (umask 077 && echo "pw-$r" >"$relays/$r.password")
    printf 'VELTROP_OPTIONS="--file %s"\n' "$work/$r.log" >"$relays/$r.options"
    : >"$work/$r.log"
    random_file "$work/$r.src" $size
    start_unit_relay $r
    relay_of[$r]=$relay_pid
  done
  for r in North South; do
    wait_line 60 "$work/$r.out" "Session status: Session $r opened"
    wait_line 60 "$work/$r.out" "Users: $r-host (host)"
    grep -qaF "pw-$r" "/proc/${relay_of[$r]}/cmdline" "/proc/${relay_of[$r]}/environ" &&
      fail "the password of $r is on its command line or in its environment"
    viewer_password=$relays/$r.password start_viewer "$r-viewer" $r --once
    viewer_of[$r]=$viewer_pid
  done
  append_bursts "$work/North.src" "$work/North.log" 0 $size &
  local writer=$!
  append_bursts "$work/South.src" "$work/South.log" 0 $size
  wait "$writer"
  for r in North South; do
    wait_size 120 "$work/$r-viewer.bin" $size
    same_bytes "$work/$r.src" "$work/$r-viewer.bin"
  done

  for r in North South; do
    kill -TERM "${relay_of[$r]}"
    wait_for 60 eval "! kill -0 ${relay_of[$r]}" || fail "relay $r still runs 60 s after SIGTERM"
    wait "${relay_of[$r]}"
    status=$?
    [ "$status" -eq 0 ] || fail "relay $r ended with status $status on SIGTERM"
    wait_line 10 "$work/$r.out" "Session status: Session disconnected"
    wait_line 10 "$work/$r.out" "Settings saved: $relays/$r.conf"
    wait_line 10 "$work/$r.out" "Closed"
    grep -qx "Jobname=$r" "$relays/$r.conf" && grep -qx "Folder=$work/$r.log" "$relays/$r.conf" ||
      fail "settings of $r not saved: $(cat "$relays/$r.conf")"
    [ "$(stat -c %a "$relays/$r.conf")" = 600 ] || fail "$r.conf has mode $(stat -c %a "$relays/$r.conf")"
    wait_for 60 eval "! kill -0 ${viewer_of[$r]}" || fail "the viewer of $r still runs: its session did not end"
    wait "${viewer_of[$r]}"
    status=$?
    [ "$status" -eq 0 ] || fail "the viewer of $r ended with status $status"
    [ $r = South ] || kill -0 "${relay_of[South]}" || fail "relay South ended with relay North"
  done
}

# The file feed again, relayed by the real window under Xvfb: xdotool types
# the session name and password, presses Start and picks the file in the
# open-file dialog, as a user would, then presses the other buttons. Nothing
# on the window's standard error comes from GTK or GLib.
window_file_feed() {
  [ -n "$window" ] || fail "no window program given"
  random_file "$work/source" $mib
  : >"$work/input.log"
  printf '[Comm]\nServer=localhost:4020\nType=1\nFolder=%s\n' "$work/input.log" \
    >"$XDG_CONFIG_HOME/Quorvane/Veltrop.conf"
  start_session_bus
  start_xvfb
  pids+=("$xvfb_pid")
  (cd "$work" && exec "$window") >"$work/window.out" 2>&1 &
  local window_pid=$!
  pids+=("$window_pid")
  local title='Skyweave Link 1.1.0.3' wid
  wait_for 30 timeout 5 xdotool search --onlyvisible --name "^$title\$" || fail "no window"
  wid=$(timeout 10 xdotool search --onlyvisible --name "^$title\$" | head -n1)
  # Without a window manager the keyboard follows the pointer and the focus.
  click() {
    timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null
    click_control "$title" "$@"
  }
  # Where the other buttons are, found now: once the open-file dialog has
  # come and gone, a walk through the window's accessible objects makes GTK's
  # accessibility code trip over the dialog's remains (Gtk-, Atk- and
  # GLib-GObject-CRITICAL messages), which is no fault of the program and
  # which a user without a screen reader never meets.
  local reveal remove stop
  reveal=$(/usr/bin/python3 "$e2e_dir/../support/find_control.py" "$title" "push button" "?") || fail "no \"?\" button"
  remove=$(/usr/bin/python3 "$e2e_dir/../support/find_control.py" "$title" "push button" Remove) || fail "no Remove button"
  stop=$(/usr/bin/python3 "$e2e_dir/../support/find_control.py" "$title" "push button" Stop) || fail "no Stop button"
  # The session name field is the one after its label.
  click text --after "Session name:" && timeout 10 xdotool key ctrl+a && timeout 10 xdotool type WinFeed
  click "password text" && timeout 10 xdotool type "$password"
  # Start refuses with a message box until the worker is connected: then
  # the box is answered and Start pressed again, a bounded number of times.
  local chooser=
  for _ in $(seq 10); do
    click "push button" Start
    if wait_for 5 timeout 5 xdotool search --onlyvisible --name '^Select a file$'; then
      chooser=$(timeout 10 xdotool search --onlyvisible --name '^Select a file$' | head -n1)
      break
    fi
    local box
    box=$(timeout 5 xdotool search --onlyvisible --name '^Veltrop$' | head -n1)
    [ -n "$box" ] && timeout 10 xdotool windowfocus --sync "$box" key Return
    sleep 1
  done
  [ -n "$chooser" ] || fail "no open-file dialog after Start"
  timeout 10 xdotool windowfocus --sync "$chooser" 2>/dev/null
  timeout 10 xdotool key ctrl+l
  timeout 10 xdotool type "$work/input.log"
  timeout 10 xdotool key Return
  wait_for 30 eval '! timeout 5 xdotool search --onlyvisible --name "^Select a file\$"' ||
    fail "the open-file dialog did not take the file"
  start_viewer viewer WinFeed
  append_bursts "$work/source" "$work/input.log" 0 $mib
  wait_size 120 "$work/viewer.bin" $mib
  same_bytes "$work/source" "$work/viewer.bin"

  # The other buttons, so that the toolkit check below covers them too: "?"
  # shows the password in a message box, Remove with no user selected does
  # nothing, Stop leaves the session.
  # Unquoted: each position is two words, "X Y".
  timeout 10 xdotool mousemove --sync $reveal click 1
  wait_for 10 timeout 5 xdotool search --onlyvisible --name '^Veltrop$' || fail "no message box after \"?\""
  box=$(timeout 5 xdotool search --onlyvisible --name '^Veltrop$' | head -n1)
  timeout 10 xdotool windowfocus --sync "$box" key Return
  wait_for 10 eval '! timeout 5 xdotool search --onlyvisible --name "^Veltrop\$"' || fail "the message box stayed"
  timeout 10 xdotool mousemove --sync $remove click 1 mousemove --sync $stop click 1

  # Ended from outside, the program closes as its close box does: a normal
  # exit with the settings saved.
  kill -TERM "$window_pid"
  wait_for 60 eval '! kill -0 "$window_pid"' || fail "the window did not end on SIGTERM"
  wait "$window_pid" || fail "the window ended with status $? on SIGTERM"
  grep -qx 'Jobname=WinFeed' "$XDG_CONFIG_HOME/Quorvane/Veltrop.conf" ||
    fail "the settings were not saved on SIGTERM"
  no_toolkit_warnings "$work/window.out"
}

make_certs
store_server "localhost:4020"
start_server
"$scenario"
echo "PASS: $scenario"
