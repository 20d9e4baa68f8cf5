# Functions shared by the shell-script tests; source it. The caller defines
# fail (prints what it knows and exits 1) and a work folder in $work.

# fail_with_logs TEXT: prints "FAIL: TEXT" and the last 40 lines of every
# *.out file in $work (where a test keeps its programs' output), exits 1.
fail_with_logs() {
  echo "FAIL: $*"
  for log in "$work"/*.out; do
    [ -f "$log" ] || continue
    echo "--- $(basename "$log"):"
    tail -n 40 "$log"
  done
  exit 1
}

# needs_netns WHAT: the test ends here as skipped (exit code 77, the tests'
# SKIP_RETURN_CODE) unless it runs inside scripts/in-netns.sh, the
# loopback-only namespace; WHAT says why it needs it.
needs_netns() {
  if [ -z "${VELTROP_NETNS:-}" ]; then
    echo "skipped: $1: run inside scripts/in-netns.sh (VELTROP_NETNS=1)"
    exit 77
  fi
}

# wait_for SECONDS command...: polls the command every 0.1 s until it
# succeeds or the time is up; returns whether it succeeded.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  while ((SECONDS < deadline)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# start_xvfb: a virtual display on a number Xvfb picks itself (it writes it
# to fd 3); sets xvfb_pid and exports DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$work/display")
}

# The time stamp that begins each log line the program prints on request
# (--verbose, VELTROP_LOG=1), as an extended regular expression.
log_stamp='[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} '

# no_toolkit_warnings FILE: fails when FILE (a GUI program's standard error)
# holds a warning or critical message of GTK or the libraries under it: every
# GLib-style message, with a domain or without ("(prog:pid): Gtk-WARNING **:
# ...", Gtk-CRITICAL, GLib-GObject-CRITICAL, Gdk-, Pango-, "WARNING **:").
# Left out only: atk-bridge's "Couldn't connect to accessibility bus", which
# says the machine runs no accessibility bus, not that the program did
# anything wrong.
no_toolkit_warnings() {
  local found
  found=$(grep -E '(WARNING|CRITICAL|ERROR) \*\*:' "$1" | grep -v 'connect to accessibility bus')
  [ -z "$found" ] || fail "toolkit warnings on standard error:
$found"
}
