#!/usr/bin/env bash
# The console program run as a user would: with no server to reach it prints
# its status lines, presses Start after the connection wait and prints the
# refusal; the password comes from standard input; Ctrl-C (SIGINT) runs Stop
# and the normal shutdown: it prints the closing status lines, saves the
# settings (with the options it was given) and exits 0; so does SIGTERM, here
# with the settings in a --settings file whose folder does not exist yet. A
# password on the command line is refused before anything starts. With
# --verbose the log lines reach standard error, time-stamped, the failed
# connection saying which trust file is missing, and never the password;
# without it, none do.
# usage: console_program_test.sh <veltrop-console>
set -uo pipefail
source "$(dirname "$0")/../support/shell.sh"
console=$(realpath "$1")
needs_netns "the console program joins a multicast group"
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- console output:"; cat "$work/out" 2>/dev/null
  echo "--- console errors:"; cat "$work/err" 2>/dev/null
  exit 1
}
# Waits up to 30 s for a line in the console's output.
wait_line() {
  for _ in $(seq 300); do
    grep -qxF -- "$1" "$work/out" && return 0
    sleep 0.1
  done
  fail "no line \"$1\""
}

# A password on the command line: refused, nothing started, the secret not echoed.
"$console" --password hunter2 >"$work/out" 2>"$work/err" </dev/null
rc=$?
[ "$rc" -eq 2 ] || fail "--password gave exit status $rc"
grep -q -- "--password-file" "$work/err" || fail "the refusal does not say how to give the password"
grep -q hunter2 "$work/err" "$work/out" && fail "the refused password was echoed"

# No server listens on port 9 of loopback here. Ctrl-C (SIGINT) and SIGTERM
# both end the program the same way.
export XDG_CONFIG_HOME=$work/config
conf=$XDG_CONFIG_HOME/Quorvane/Veltrop.conf
: >"$work/input.log"
cd "$work"
own=$work/relays/new/one.conf
# The trust file is looked up by bare name in the working folder, which has none.
missing="${log_stamp}Connection to localhost:9 failed: cannot load trusted certificates from $work/(cacert|newcert)\.pem: No such file or directory"
password=Console-secret-7
for signal in INT TERM; do
  rm -rf "$XDG_CONFIG_HOME" "$work/relays"
  mkdir -p "$XDG_CONFIG_HOME/Quorvane"
  printf '[Comm]\nServer=localhost:9\n' >"$conf"
  settings=()
  [ "$signal" = TERM ] && settings=(--settings "$own")
  verbose=
  [ "$signal" = INT ] && verbose=--verbose
  echo "$password" | "$console" --session Console1 --user Ann --file "$work/input.log" --private --connect-wait 1 \
    "${settings[@]}" $verbose >"$work/out" 2>"$work/err" &
  pid=$!
  wait_line "Input status: Waiting..."
  wait_line "Session status: Initializing..."
  wait_line "No connection after 1 s; pressing Start anyway"
  wait_line "Message: No connection available."

  kill -"$signal" "$pid"
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "still running 30 s after SIG$signal"
  wait "$pid"
  rc=$?
  pid=
  [ "$rc" -eq 0 ] || fail "exit status $rc after SIG$signal"
  wait_line "Session status: Session disconnected"
  wait_line "Input status: input closed"
  wait_line "Closed"
  saved=$conf
  if [ "$signal" = TERM ]; then
    saved=$own
    [ "$(stat -c %a "$own")" = 600 ] || fail "$own has mode $(stat -c %a "$own")"
    [ "$(stat -c %a "$(dirname "$own")")" = 700 ] || fail "its new folder has mode $(stat -c %a "$(dirname "$own")")"
    [ "$(cat "$conf")" = "$(printf '[Comm]\nServer=localhost:9')" ] || fail "the default file changed: $(cat "$conf")"
  else
    grep -qx "Server=localhost:9" "$conf" || fail "server setting changed: $(cat "$conf")"
  fi
  wait_line "Settings saved: $saved"
  grep -qx "Type=1" "$saved" || fail "input type of --file not saved: $(cat "$saved")"
  grep -qx "Public=0" "$saved" || fail "--private not saved: $(cat "$saved")"
  grep -qF -- "$password" "$work/err" "$work/out" && fail "the password was printed"
  if [ -n "$verbose" ]; then
    grep -qEx -- "$missing" "$work/err" || fail "no time-stamped line naming the missing trust file"
    grep -vqE -- "^$log_stamp" "$work/err" && fail "a line of standard error without a time stamp"
  else
    [ -s "$work/err" ] && fail "log lines without --verbose"
  fi
done
echo "PASS"
