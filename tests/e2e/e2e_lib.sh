# What the end-to-end scenarios share: a work folder with certificates made
# now, the session server, viewers, relays (the console front end) and
# writers, every one started in the background and ended by its process id
# when the scenario ends. Every wait is bounded.
# Sourced by e2e.sh, which sets: console server viewer announce (programs).

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$e2e_dir/../support/shell.sh"

work=$(mktemp -d)
# Folders of relays run as another user (start_other_relay), apart from the
# work folder so that user reaches nothing of ours.
others=$(mktemp -d)
chmod 755 "$others"
pids=()
export XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
export XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
ports=$XDG_RUNTIME_DIR/veltrop/ports
password=e2e-pw
echo "$password" >"$work/password"

# Ends what the scenario started, newest first: SIGTERM, then SIGKILL after
# a bounded wait. Pairs made by the pair library are ended by the process id
# their record names, when that process is still socat.
cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  done
  for record in "$ports"/.*.pair; do
    [ -f "$record" ] || continue
    read -r pid _ <"$record"
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = socat ] && kill -TERM "$pid"
  done
  wait 2>/dev/null
  rm -rf "$work" "$others"
}
trap cleanup EXIT

fail() { fail_with_logs "$@"; }


# start_session_bus: a D-Bus session bus of the scenario's own, its socket in
# the work folder; sets DBUS_SESSION_BUS_ADDRESS. The window's toolkit
# publishes its controls on the accessibility bus that this bus starts on
# demand, which then ends with it.
start_session_bus() {
  dbus-daemon --session --address="unix:dir=$work" --nofork --nopidfile --print-address=3 \
    3>"$work/session-bus" 2>>"$work/session-bus.out" &
  pids+=("$!")
  wait_for 30 test -s "$work/session-bus" || fail "the session bus did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session-bus")
}

# click_control TITLE ROLE [NAME] [--after LABEL]: clicks the centre of a
# control of the window titled TITLE, found on the accessibility bus where
# the toolkit really placed it (see find_control.py).
click_control() {
  local title=$1 x y; shift
  read -r x y < <(/usr/bin/python3 "$e2e_dir/../support/find_control.py" "$title" "$@") ||
    fail "no control \"$*\" in the window"
  timeout 10 xdotool mousemove --sync "$x" "$y" click 1
}

# wait_line SECONDS FILE REGEX: a whole line of FILE matches the regex.
wait_line() {
  wait_for "$1" grep -qx -- "$3" "$2" || fail "no line /$3/ in $(basename "$2") within $1 s"
}

# wait_size SECONDS FILE BYTES
wait_size() {
  local file=$2 size=$3
  has_size() { [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" -ge "$size" ]; }
  wait_for "$1" has_size || fail "$(basename "$file") has $(stat -c %s "$file" 2>/dev/null || echo 0) of $size bytes after $1 s"
}

# A throwaway CA, trusted by the relay under its three certificate names,
# and a server certificate for localhost and 127.0.0.1 signed by it.
make_certs() {
  "$e2e_dir/../../scripts/make-certs.sh" "$work" || fail "openssl"
}

# The server setting the relays read at start.
store_server() {
  mkdir -p "$XDG_CONFIG_HOME/Quorvane"
  printf '[Comm]\nServer=%s\n' "$1" >"$XDG_CONFIG_HOME/Quorvane/Veltrop.conf"
}

# start_server: the session server on 127.0.0.1:4020; sets server_pid.
start_server() {
  "$server" --cert "$work/server.pem" --key "$work/server.key" --port 4020 >>"$work/server.out" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  wait_for 30 grep -q '^listening on ' "$work/server.out" || fail "the session server did not start"
}

# start_relay NAME [console options...]: the console front end with the
# work folder as its working directory (certificates by bare name); its
# output, its log lines included, is NAME.out; sets relay_pid.
start_relay() {
  local name=$1; shift
  (cd "$work" && exec "$console" --verbose --password-file "$work/password" "$@") \
    >"$work/$name.out" 2>&1 &
  relay_pid=$!
  pids+=("$relay_pid")
}

# start_other_relay NAME [console options...]: as start_relay, but as the
# user nobody (uid 65534) with a home of its own (configuration, cache and
# runtime folders, the trusted certificates, the password file, an empty feed
# NAME.log), readable by that user only. The feed's path is $other_feed.
other_uid=65534
start_other_relay() {
  local name=$1; shift
  local home=$others/$name
  mkdir -p "$home/config/Quorvane" "$home/cache" "$home/runtime"
  cp "$work"/{cacert,newcert,LANcert}.pem "$work/password" "$home/"
  cp "$XDG_CONFIG_HOME/Quorvane/Veltrop.conf" "$home/config/Quorvane/"
  other_feed=$home/$name.log
  : >"$other_feed"
  chown -R "$other_uid:$other_uid" "$home"
  chmod -R go-rwx "$home"
  (cd "$home" && exec setpriv --reuid=$other_uid --regid=$other_uid --clear-groups \
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" "$console" --password-file "$home/password" --file "$other_feed" "$@") \
    >"$work/$name.out" 2>&1 &
  relay_pid=$!
  pids+=("$relay_pid")
}

# start_unit_relay INSTANCE: a relay run as the user unit
# veltrop-console@INSTANCE.service would run it: the unit's WorkingDirectory,
# EnvironmentFile, LoadCredential and ExecStart lines with the specifiers
# filled in as systemd does (%E the configuration folder, %i the instance),
# its credentials copied into a folder of their own that
# $CREDENTIALS_DIRECTORY names, standard input empty. Its output, which the
# journal would get, is INSTANCE.out; sets relay_pid.
relay_unit=$e2e_dir/../../packaging/systemd/veltrop-console@.service.in
start_unit_relay() {
  local instance=$1 creds=$work/credentials/$1 key value directory= options= command=() args=() split=() word
  mkdir -p "$creds" && chmod 700 "$creds"
  while IFS='=' read -r key value; do
    value=${value//%E/$XDG_CONFIG_HOME}
    value=${value//%i/$instance}
    value=${value//'${CREDENTIALS_DIRECTORY}'/$creds}
    case $key in
      WorkingDirectory) directory=$value ;;
      EnvironmentFile)
        # "-" before the name: a missing file is no error.
        if [ -f "${value#-}" ]; then
          options=$(set -a && . "${value#-}" && printf '%s' "${VELTROP_OPTIONS-}")
        elif [ "${value:0:1}" != - ]; then
          fail "no environment file ${value}"
        fi
        ;;
      LoadCredential) install -m 400 "${value#*:}" "$creds/${value%%:*}" || fail "no credential ${value#*:}" ;;
      ExecStart) read -ra command <<<"$value" ;;
    esac
  done < <(grep -E '^(WorkingDirectory|EnvironmentFile|LoadCredential|ExecStart)=' "$relay_unit")
  [[ ${command[0]:-} == */veltrop-console ]] || fail "the relay's unit does not run veltrop-console"
  for word in "${command[@]:1}"; do
    case $word in
      # An unbraced variable alone is split into words.
      '$VELTROP_OPTIONS') read -ra split <<<"$options" && args+=("${split[@]}") ;;
      *) args+=("$word") ;;
    esac
  done
  (cd "$directory" && exec env CREDENTIALS_DIRECTORY="$creds" "$console" "${args[@]}") \
    >"$work/$instance.out" 2>&1 </dev/null &
  relay_pid=$!
  pids+=("$relay_pid")
}

# runs_as UID PID: the process runs with that real and effective user id.
runs_as() {
  read -r _ real effective _ < <(grep '^Uid:' "/proc/$2/status")
  [ "$real" = "$1" ] && [ "$effective" = "$1" ] || fail "process $2 runs as $real/$effective, not $1"
}

# no_shared_memory PID...: none of the processes maps or holds open anything
# in /dev/shm or /dev/mqueue, nor a System V segment.
no_shared_memory() {
  local pid
  for pid in "$@"; do
    [ -r "/proc/$pid/maps" ] || fail "process $pid has ended"
    grep -E '/dev/shm/|/dev/mqueue/|/SYSV[0-9a-f]{8}' "/proc/$pid/maps" &&
      fail "process $pid maps shared memory"
    ls -l "/proc/$pid/fd" | grep -E ' -> /dev/(shm|mqueue)/' &&
      fail "process $pid holds a shared-memory object open"
  done
  return 0
}

# shm_empty: nothing is named in /dev/shm (the scenario's own, see e2e.sh).
shm_empty() {
  [ -z "$(ls -A /dev/shm)" ] || fail "named objects in /dev/shm: $(ls -A /dev/shm | tr '\n' ' ')"
}

# start_viewer NAME SESSION [viewer options...]: a viewer writing the
# session's stream to NAME.bin, with the password in $viewer_password (the
# scenario's own when unset); sets viewer_pid.
start_viewer() {
  "$viewer" --ca "$work/ca.pem" --session "$2" --password-file "${viewer_password:-$work/password}" \
    --output "$work/$1.bin" --wait 120 "${@:3}" >"$work/$1.out" 2>&1 &
  viewer_pid=$!
  pids+=("$viewer_pid")
}

# append_bursts SOURCE TARGET FROM TO: appends bytes FROM..TO-1 of SOURCE to
# TARGET in bursts of 1 to 64 KiB with short irregular pauses, as a program
# writing a log does.
append_bursts() {
  local source=$1 target=$2 at=$3 to=$4 n
  while ((at < to)); do
    n=$((1 + RANDOM * 2))
    ((at + n > to)) && n=$((to - at))
    tail -c +$((at + 1)) "$source" | head -c "$n" >>"$target"
    at=$((at + n))
    sleep "0.0$((RANDOM % 10))"
  done
}

random_file() {
  head -c "$2" /dev/urandom >"$1"
}

# no_secrets_logged NAME SOURCE: the relay NAME printed log lines, and
# neither the password nor the start of the stream SOURCE in the form it
# travels in (Base64) among them.
no_secrets_logged() {
  grep -qE "^$log_stamp" "$work/$1.out" || fail "$1 printed no log lines"
  grep -qF -- "$password" "$work/$1.out" && fail "$1 printed the password"
  grep -qF -- "$(head -c 30 "$2" | base64 -w0)" "$work/$1.out" && fail "$1 printed stream bytes"
  return 0
}

same_bytes() {
  cmp "$1" "$2" || fail "$(basename "$2") differs from $(basename "$1")"
}
