#!/usr/bin/env bash
# The whole relay on loopback, measured against references taken in the same
# run: the local session server (recording when each chunk arrives), the
# console relay following a growing file, a late-joining viewer, and the
# window under Xvfb. Prints one Markdown table; each figure, its reference
# and their ratio as min/median/max over RUNS runs, and whether the goal is
# met in every run. Figures only: nothing is asserted, and it exits 0 unless
# the set-up fails.
#
# What each run measures:
# - the pass time: the real length of a 10 ms sleep, as the worker sleeps
#   once per pass, measured over each transfer and replay; the design
#   ceiling is one 32,768-byte chunk per pass;
# - 32 MiB of random bytes, then 8 MiB of 0xFF bytes (whose chunks shrink:
#   the shrunk-chunk ceiling is the largest chunk that arrived, per pass):
#   bytes per second and requests per second at the server from the first
#   arrival to the last, the spacing of arrivals, and the console's CPU
#   (the run time of its threads from /proc schedstat, in nanoseconds: the
#   clock-tick counts of /proc/PID/stat are samples at the tick rate, too
#   coarse for a figure near 3 %) from the append to the last arrival;
# - a late joiner's replay of a 10 MiB session, from its getcache request to
#   the chunk that completes 10 MiB, against one pass for each of its 320
#   chunks and for each live chunk that arrived meanwhile (the worker
#   forwards one request per pass, whatever it is); meanwhile small marked
#   records are appended to the feed every 50 ms and their latency from the
#   write to the arrival at the server is taken, against the same records
#   without a replay; and the replay's start-up, from the getcache to its
#   first chunk, in passes;
# - the console and the window, connected with no input, for 20 s: context
#   switches of all threads per second, against the design's 100 worker
#   passes and 4 timer ticks a second, and CPU, against a bare loop beside
#   it that only waits 10 ms at a time (what 100 wake-ups a second cost);
# - the request builders, from veltrop_bench (missing ones are reported).
#
# usage: scripts/in-netns.sh bench/relay_bench.sh BUILD_DIR [RUNS]  (default 3)
# RELAY_BENCH_ONLY, a comma-separated list of bulk, replay, window and
# builders, runs only those parts (all when unset; replay includes the idle
# console).
set -euo pipefail
build=$(realpath "$1")
runs=${2:-3}
only=${RELAY_BENCH_ONLY:-bulk,replay,window,builders}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 BUILD_DIR [RUNS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/relay_setup.sh"
relay_setup

probe=$build/bench/veltrop-relay-probe
[ -x "$probe" ] || fail "no $probe: build the target veltrop-relay-probe (VELTROP_BENCH=ON)"
mib=$((1 << 20))
chunk=32768
replay_bytes=$((10 * mib))
figures=$work/figures
: >"$figures"

head -c $((32 * mib)) /dev/urandom >"$work/random"
head -c $((8 * mib)) /dev/zero | tr '\0' '\377' >"$work/ff"

# figure ID LABEL VALUE REFERENCE RATIO GOAL: one figure of this run; NA for
# what it lacks. GOAL is empty or conditions like "ratio>=0.97;value<=3".
figure() { printf '%s|%s|%s|%s|%s|%s|%s\n' "$1" "$2" "$run" "$3" "$4" "$5" "$6" >>"$figures"; }

# Arithmetic on decimals; NA in, NA out.
calc() { if [[ "$*" == *NA* ]]; then echo NA; else awk "BEGIN { printf \"%.6g\", $* }"; fi; }

# An awk function that sorts a[1..n] in place (insertion sort: a few
# thousand values at most here), put before the awk programs that need it.
awk_isort='function isort(a, n,    i, j, v) {
  for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v } }'

# part NAME: whether this run measures that part.
part() { [[ ",$only," == *",$1,"* ]]; }

now() { echo "$EPOCHREALTIME"; }
# CPU time of every thread of a process in nanoseconds, finer than clock
# ticks (a thread that ends meanwhile is left out).
cpu_ns() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{ n += $1 } END { printf "%.0f\n", n }'; }
# Context switches, voluntary and not, of every thread of the process (a
# thread that ends meanwhile is left out).
switches() {
  { cat /proc/"$1"/task/*/status 2>/dev/null || true; } |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# The arrivals file is read by awk itself, never through a pipe an early
# exit could break: MARK is the number of lines before those wanted.
mark() { wc -l <"$arrivals"; }
# arrived_to MARK CMD END: chunks of CMD after MARK reach stream position END.
arrived_to() {
  awk -v mark="$1" -v cmd="$2" -v end="$3" '
    NR > mark && $2 == cmd && $3 + $4 >= end { found = 1 } END { exit !found }' "$arrivals"
}
# first_arrival MARK CMD END: the time of the first chunk of CMD after MARK
# that reaches END (0 for any getcache).
first_arrival() {
  awk -v mark="$1" -v cmd="$2" -v end="$3" '
    NR > mark && $2 == cmd && $3 + $4 >= end && !found { found = $1 } END { print found }' "$arrivals"
}
wait_arrivals() { wait_for "$4" arrived_to "$1" "$2" "$3" || fail "the server did not get $2 chunks up to $3"; }

# chunk_stats MARK: of the broadcasts after MARK, "COUNT SECONDS BYTES
# LARGEST MEDIAN_GAP_MS BACK_TO_BACK", BYTES those after the first arrival,
# BACK_TO_BACK the share of gaps under 2 ms.
chunk_stats() {
  awk -v mark="$1" 'NR > mark && $2 == "broadcast"' "$arrivals" | sort -n -k1,1 | awk "$awk_isort"'
    { if (n > 0) { gap[n] = ($1 - last) / 1e6; bytes += $4 } else first = $1
      if ($4 > largest) largest = $4
      last = $1; n++ }
    END {
      g = n - 1; close2 = 0
      for (i = 1; i <= g; i++) if (gap[i] < 2) close2++
      isort(gap, g)
      median = g % 2 ? gap[(g + 1) / 2] : (gap[g / 2] + gap[g / 2 + 1]) / 2
      printf "%d %.6f %d %d %.3f %.3f\n", n, (last - first) / 1e9, bytes, largest, median, close2 / g }'
}

# latencies WRITES MARK FROM TO: for each record in WRITES written between
# FROM and TO (ns; "-" for no bound), the milliseconds until a broadcast after
# MARK held its last byte; prints "P50 P99 MAX COUNT".
latencies() {
  { awk -v mark="$2" 'NR > mark && $2 == "broadcast" { print "a", $1, $3 + $4 }' "$arrivals"
    awk '{ print "w", $1, $2 }' "$1"; } | awk -v from="$3" -v to="$4" "$awk_isort"'
    $1 == "a" { at[++arrivals] = $2; end[arrivals] = $3; next }
    (from == "-" || $2 >= from) && (to == "-" || $2 <= to) { wrote[++records] = $2; upto[records] = $3 }
    END {
      for (r = 1; r <= records; r++) {
        for (a = 1; a <= arrivals && end[a] < upto[r]; a++) {}
        if (a <= arrivals) lat[++n] = (at[a] - wrote[r]) / 1e6
      }
      if (n == 0) { print "NA NA NA 0"; exit }
      isort(lat, n)
      p50 = int((n * 50 + 99) / 100); p99 = int((n * 99 + 99) / 100)
      printf "%.1f %.1f %.1f %d\n", lat[p50], lat[p99], lat[n], n }'
}

# pass_start NAME: measures the pass time until pass_stop NAME, which sets
# pass to its mean in seconds.
pass_start() {
  rm -f "$run_dir/$1.stop"
  "$probe" pass-time 12000 "$run_dir/$1.stop" >"$run_dir/$1" &
  pass_probe=$!
  started "$pass_probe"
}
pass_stop() {
  touch "$run_dir/$1.stop"
  reap "$pass_probe"
  pass=$(awk '{ print $1 / 1e6 }' "$run_dir/$1")
  [ -n "$pass" ] || fail "no pass time"
}

# idle PID LABEL ID: wake-ups per second and CPU of a process with nothing
# to relay, over 20 s, beside the bare loop of 10 ms waits (2,200 of them
# outlast the 20 s).
idle() {
  local s0 t0 c0 r0 s1 t1 c1 r1 wakeups cpu bare reference
  "$probe" waits 2200 &
  reference=$!
  started "$reference"
  s0=$(switches "$1"); c0=$(cpu_ns "$1"); r0=$(cpu_ns "$reference"); t0=$(now)
  sleep 20
  s1=$(switches "$1"); c1=$(cpu_ns "$1"); r1=$(cpu_ns "$reference"); t1=$(now)
  reap "$reference"
  wakeups=$(calc "($s1 - $s0) / ($t1 - $t0)")
  cpu=$(calc "100 * ($c1 - $c0) / 1e9 / ($t1 - $t0)")
  bare=$(calc "100 * ($r1 - $r0) / 1e9 / ($t1 - $t0)")
  figure "$3-wake" "idle $2: wake-ups/s (vs 100 passes + 4 ticks)" "$wakeups" 104 "$(calc "$wakeups / 104")" "value<=104"
  figure "$3-cpu" "idle $2: CPU % of a core (vs 100 bare 10 ms waits/s)" "$cpu" "$bare" "$(calc "$cpu / $bare")" "value<=0.3"
}

# Throughput, request rate, arrival spacing and console CPU.
measure_bulk() {
  local out=$run_dir/bulk.out marked t0 c0 t1 c1 pass count seconds bytes largest gap close2
  : >"$run_dir/feed"
  start_console "Bulk$run" "$run_dir/feed" "$out"

  marked=$(mark); c0=$(cpu_ns "$console_pid"); t0=$(now)
  pass_start random
  cat "$work/random" >>"$run_dir/feed"
  wait_arrivals "$marked" broadcast $((32 * mib)) 120
  c1=$(cpu_ns "$console_pid"); t1=$(now)
  pass_stop random
  read -r count seconds bytes _ gap close2 < <(chunk_stats "$marked")
  local rate=$(calc "$bytes / $seconds / 1e6") ceiling=$(calc "$chunk / $pass / 1e6")
  figure pass "pass time during the random transfer, ms (a 10 ms sleep)" "$(calc "$pass * 1000")" 10 "$(calc "$pass * 100")" ""
  figure rand "throughput, 32 MiB random, MB/s (vs design ceiling)" "$rate" "$ceiling" "$(calc "$rate / $ceiling")" "ratio>=0.97"
  local rps=$(calc "($count - 1) / $seconds")
  figure rps "requests/s at full load (vs 100)" "$rps" 100 "$(calc "$rps / 100")" ""
  figure cpu "console CPU while relaying, % of a core" "$(calc "100 * ($c1 - $c0) / 1e9 / ($t1 - $t0)")" NA NA "value<=3"
  figure gap "median gap between bulk arrivals, ms (vs pass)" "$gap" "$(calc "$pass * 1000")" "$(calc "$gap / ($pass * 1000)")" ""
  figure b2b "share of bulk arrivals < 2 ms apart" "$close2" NA NA ""

  marked=$(mark)
  pass_start ff
  cat "$work/ff" >>"$run_dir/feed"
  wait_arrivals "$marked" broadcast $((40 * mib)) 120
  pass_stop ff
  read -r count seconds bytes largest _ < <(chunk_stats "$marked")
  rate=$(calc "$bytes / $seconds / 1e6"); ceiling=$(calc "$largest / $pass / 1e6")
  figure ff "throughput, 8 MiB 0xFF, MB/s (vs shrunk-chunk ceiling)" "$rate" "$ceiling" "$(calc "$rate / $ceiling")" "ratio>=0.97"
  figure ffchunk "0xFF chunk the relay uses, bytes" "$largest" "$chunk" "$(calc "$largest / $chunk")" ""
  figure ffpass "pass time during the 0xFF transfer, ms" "$(calc "$pass * 1000")" 10 "$(calc "$pass * 100")" ""
  stop_process "$console_pid"
}

# A late joiner's replay with live records meanwhile, then the idle console.
measure_replay() {
  local out=$run_dir/replay.out marked writer viewer reference during getcache done last pass
  local p50 p99 max count r50 r99 rmax
  : >"$run_dir/feed"
  start_console "Replay$run" "$run_dir/feed" "$out"
  marked=$(mark)
  head -c "$replay_bytes" "$work/random" >>"$run_dir/feed"
  wait_arrivals "$marked" broadcast "$replay_bytes" 120

  # The records alone, as the reference.
  marked=$(mark)
  "$probe" writer "$run_dir/feed" "$run_dir/reference" 50 60 "$run_dir/no-stop"
  last=$(tail -n 1 "$run_dir/reference" | cut -d' ' -f2)
  wait_arrivals "$marked" broadcast "$last" 30
  reference=$(latencies "$run_dir/reference" "$marked" - -)

  marked=$(mark)
  "$probe" writer "$run_dir/feed" "$run_dir/during" 50 1200 "$run_dir/stop" &
  writer=$!
  started "$writer"
  pass_start replay
  "$build/tools/veltrop-viewer" --session "Replay$run" --password-file "$work/password" \
    --ca "$work/cacert.pem" --output /dev/null --quiet &
  viewer=$!
  started "$viewer"
  wait_arrivals "$marked" send "$replay_bytes" 60
  pass_stop replay
  touch "$run_dir/stop"
  reap "$writer"
  last=$(tail -n 1 "$run_dir/during" | cut -d' ' -f2)
  wait_arrivals "$marked" broadcast "$last" 30
  stop_process "$viewer"

  getcache=$(first_arrival "$marked" getcache 0)
  done=$(first_arrival "$marked" send "$replay_bytes")
  during=$(latencies "$run_dir/during" "$marked" "$getcache" "$done")
  local seconds=$(calc "($done - $getcache) / 1e9") ceiling live first
  live=$(awk -v mark="$marked" -v from="$getcache" -v to="$done" '
    NR > mark && $2 == "broadcast" && $1 > from && $1 < to { n++ } END { print n + 0 }' "$arrivals")
  ceiling=$(calc "($replay_bytes / $chunk + $live) * $pass")
  figure replay "late joiner's replay of 10 MiB, s (vs ceiling: a pass per chunk, live ones too)" "$seconds" "$ceiling" "$(calc "$ceiling / $seconds")" "ratio>=0.95"
  figure replaylive "live chunks forwarded during the replay" "$live" NA NA ""
  first=$(first_arrival "$marked" send 1)
  figure replaystart "replay start-up: getcache to its first chunk, ms (vs pass)" "$(calc "($first - $getcache) / 1e6")" \
    "$(calc "$pass * 1000")" "$(calc "($first - $getcache) / 1e6 / ($pass * 1000)")" ""
  read -r p50 p99 max count <<<"$during"
  read -r r50 r99 rmax _ <<<"$reference"
  figure lat50 "live latency during replay, p50 ms (vs no replay)" "$p50" "$r50" "$(calc "$p50 / $r50")" ""
  figure lat99 "live latency during replay, p99 ms (vs no replay)" "$p99" "$r99" "$(calc "$p99 / $r99")" "ratio<=1.5"
  figure latmax "live latency during replay, max ms (vs no replay)" "$max" "$rmax" "$(calc "$max / $rmax")" ""
  figure latn "live records measured during replay (vs without)" "$count" "$(echo "$reference" | cut -d' ' -f4)" NA ""

  sleep 2
  idle "$console_pid" console console
  stop_process "$console_pid"
}

# The window connected to the server, idle, under an Xvfb of its own (as the
# window's test starts it).
measure_window() {
  local window=$build/app/veltrop pid
  [ -x "$window" ] || return 0
  rm -f "$work/display"
  start_xvfb
  started "$xvfb_pid"
  mkdir -p "$run_dir/config/Quorvane"
  printf '[Comm]\nServer=localhost:4020\n' >"$run_dir/config/Quorvane/Veltrop.conf"
  (cd "$work" && XDG_CONFIG_HOME=$run_dir/config exec "$window") >"$run_dir/window.out" 2>&1 &
  pid=$!
  started "$pid"
  if wait_for 60 eval "ss -Htnp state established '( dport = :4020 )' | grep 'pid=$pid,'"; then
    sleep 2
    idle "$pid" window window
  else
    echo "run $run: the window did not connect; its figures are left out. Its log:" >&2
    tail -n 20 "$run_dir/window.out" >&2
  fi
  stop_process "$pid"
  stop_process "$xvfb_pid"
}

# ns_per_byte JSON NAME: nanoseconds per input byte of one benchmark in
# Google Benchmark's JSON output, from its bytes per second; NA without it.
ns_per_byte() {
  [ -s "$1" ] && jq -r --arg n "$2" '[.benchmarks[] | select(.name == $n) | 1e9 / .bytes_per_second][0] // "NA"' "$1" 2>/dev/null ||
    echo NA
}

# The request builders against EVP_EncodeBlock and memcpy, in ns per input byte.
measure_builders() {
  local bench=$build/bench/veltrop_bench json=$run_dir/bench.json kind name
  : >"$json"
  [ -x "$bench" ] && "$bench" --benchmark_format=json --benchmark_min_time=0.2 \
    --benchmark_filter='^BM_(RequestGeneral|RequestFast|EvpEncodeBlock|Memcpy)/(random|ff)$' >"$json" 2>/dev/null || true
  for kind in random ff; do
    local fast general evp copy
    fast=$(ns_per_byte "$json" "BM_RequestFast/$kind"); general=$(ns_per_byte "$json" "BM_RequestGeneral/$kind")
    evp=$(ns_per_byte "$json" "BM_EvpEncodeBlock/$kind"); copy=$(ns_per_byte "$json" "BM_Memcpy/$kind")
    name=$([ "$kind" = ff ] && echo 0xFF || echo random)
    figure "fast-$kind" "request build (fast), $name, ns/B (vs EVP_EncodeBlock)" "$fast" "$evp" "$(calc "$fast / $evp")" "value<=3;ratio<=5"
    figure "general-$kind" "request build (general), $name, ns/B (vs EVP_EncodeBlock)" "$general" "$evp" "$(calc "$general / $evp")" ""
    figure "memcpy-$kind" "memcpy, $name, ns/B (vs EVP_EncodeBlock)" "$copy" "$evp" "$(calc "$copy / $evp")" ""
  done
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores; $(uname -sr)"
echo "code: $(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)"
for run in $(seq "$runs"); do
  run_dir=$work/run$run
  mkdir -p "$run_dir"
  arrivals=$run_dir/arrivals
  # The same sleep with nothing relaying, to show how much the relay's own
  # load (and the machine's) stretches it.
  "$probe" pass-time 100 "$run_dir/never" >"$run_dir/quiet"
  quiet=$(awk '{ print $1 / 1e3 }' "$run_dir/quiet")
  figure quiet "pass time with nothing relaying, ms (a 10 ms sleep)" "$quiet" 10 "$(calc "$quiet / 10")" ""
  start_server --arrivals "$arrivals"
  if part bulk; then measure_bulk; fi
  if part replay; then measure_replay; fi
  if part window; then measure_window; fi
  stop_process "$server_pid"
  if part builders; then measure_builders; fi
  rm -f "$run_dir/feed"
  echo "run $run of $runs done" >&2
done

# The table: per figure, min/median/max of value, reference and ratio; a goal
# is met when every run meets it.
awk -F'|' -v runs="$runs" "$awk_isort"'
  function num(x) { return x != "NA" && x != "" }
  function fmt(x) {
    if (!num(x)) return "-"
    x += 0
    if (x >= 1000 || x <= -1000) return sprintf("%.0f", x)
    if (x >= 10 || x <= -10) return sprintf("%.1f", x)
    if (x >= 1 || x <= -1) return sprintf("%.2f", x)
    return sprintf("%.3g", x)
  }
  function spread(key,    n, i, a, m) {
    n = 0
    for (i = 1; i <= runs; i++) if ((key, i) in cell && num(cell[key, i])) a[++n] = cell[key, i] + 0
    if (n == 0) return "-"
    isort(a, n)
    m = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    lo[key] = a[1]; hi[key] = a[n]; seen[key] = n
    return fmt(a[1]) "/" fmt(m) "/" fmt(a[n])
  }
  function verdict(id,    k, c, i, what, op, limit, worst) {
    if (goal[id] == "") return ""
    k = split(goal[id], c, ";")
    for (i = 1; i <= k; i++) {
      match(c[i], /[<>]=/); what = substr(c[i], 1, RSTART - 1); op = substr(c[i], RSTART, 2)
      limit = substr(c[i], RSTART + 2) + 0
      if (seen[id SUBSEP what] < runs) return "missing"
      worst = op == ">=" ? lo[id SUBSEP what] : hi[id SUBSEP what]
      if (op == ">=" ? worst < limit : worst > limit) return "not met"
    }
    return "met"
  }
  !($1 in label) { order[++ids] = $1; label[$1] = $2; goal[$1] = $7 }
  { cell[$1 SUBSEP "value", $3] = $4; cell[$1 SUBSEP "ref", $3] = $5; cell[$1 SUBSEP "ratio", $3] = $6 }
  END {
    printf "| Figure (min/median/max of %d runs) | Value | Reference | Ratio | Goal | Every run |\n", runs
    print "|---|---|---|---|---|---|"
    for (i = 1; i <= ids; i++) {
      id = order[i]
      v = spread(id SUBSEP "value"); r = spread(id SUBSEP "ref"); q = spread(id SUBSEP "ratio")
      g = goal[id]; gsub(/;/, ", ", g)
      printf "| %s | %s | %s | %s | %s | %s |\n", label[id], v, r, q, g, verdict(id)
    }
  }' "$figures"
