# Set-up shared by the scripts that run the whole relay on loopback; source
# it with $build (the build folder) and $root (the source tree) set. It gives
# a work folder with the certificates, the XDG folders and a password file,
# removed at exit with every process started here, and functions to start
# the session server and the console relay and to end them.

source "$root/tests/support/shell.sh"

fail() {
  echo "set-up failed: $*" >&2
  exit 1
}

# relay_setup: refuses to run outside scripts/in-netns.sh (the relay joins
# the LAN group); makes $work and points the XDG folders into it.
relay_setup() {
  if [ -z "${VELTROP_NETNS:-}" ]; then
    echo "run it inside scripts/in-netns.sh: the relay joins the LAN group" >&2
    exit 2
  fi
  work=$(mktemp -d)
  pids=()
  trap relay_cleanup EXIT
  # Under set -e a failing command ends the script; say which one.
  set -o errtrace
  trap 'echo "${BASH_SOURCE[0]##*/}: line $LINENO failed: $BASH_COMMAND" >&2' ERR
  export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  "$root/scripts/make-certs.sh" "$work" >/dev/null 2>&1 || fail "openssl"
  (umask 077 && echo bench-pw >"$work/password")
}

relay_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# started PID: remembers a process started here, to be ended at exit.
started() { pids+=("$1"); }

# gone PID: the process has ended (a child not yet waited for is a zombie).
gone() { [ ! -e "/proc/$1" ] || grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null; }

# reap PID: waits for a process started here to end by itself.
reap() {
  local pid=$1 kept=() p
  wait "$pid" 2>/dev/null || true
  for p in "${pids[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  pids=("${kept[@]}")
}

# stop_process PID: ends a process started here, killing it after 30 s.
stop_process() {
  kill -TERM "$1" 2>/dev/null || true
  wait_for 30 gone "$1" || kill -KILL "$1" 2>/dev/null || true
  reap "$1"
}

# start_server [options...]: the session server on localhost:4020 (the
# relay's default server) with the work folder's certificate; sets server_pid.
start_server() {
  "$build/tools/veltrop-server" --cert "$work/server.pem" --key "$work/server.key" "$@" >"$work/server.out" 2>&1 &
  server_pid=$!
  started "$server_pid"
  wait_for 30 grep -q '^listening on ' "$work/server.out" || fail "the session server did not start"
}

# start_console SESSION FEED OUTPUT: the console relay following FEED into
# SESSION, its status lines in OUTPUT; sets console_pid once the session is
# open.
start_console() {
  (cd "$work" && exec "$build/app/console/veltrop-console" --session "$1" --file "$2" \
    --password-file "$work/password") >"$3" 2>&1 &
  console_pid=$!
  started "$console_pid"
  wait_for 60 grep -q 'Session status: Session .* opened' "$3" || fail "the relay did not open session $1"
}
