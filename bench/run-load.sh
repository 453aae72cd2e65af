#!/usr/bin/env bash
# Load benchmark, run by hand: the UDP echo floor, then Hubrin on a fresh
# SQLite database of N users under load from KivLoad: sign-in, a hold with
# keep-alives only, then one stage of messages for each rate given. Hubrin
# and the echo server run in one Wine prefix, every load process in one of
# its own, so that no side waits on another's wineserver.
#
#   bench/run-load.sh [--users 2000] [--rates 100,200] [--seconds 60] [--hold 90]
#                     [--contacts 10] [--text-size 40] [--processes 4]
#                     [--echo-seconds 20] [--echo-rates R1,R2,...] [--no-echo]
#                     [--loss] [--guess-seconds 15] [--spread] [--calls]
#
# With --loss the generators reach Hubrin through bench/loss-relay.py, which
# drops 30% of the datagrams both ways and duplicates and reorders 10%: the
# figures then show whether anything acknowledged was lost or delivered twice.
#
# The users are shared out among several KivLoad processes, each in a
# prefix of its own: one wineserver would be the generator's bottleneck.
#
# Before the load, a guessing stage (bench/guess-stage.py): 127.0.0.2
# guesses a password at full speed while 127.0.0.1 signs 40 other users in
# with theirs; --guess-seconds 0 leaves it out.
#
# Hubrin's main thread and its wineserver share one CPU (place_server_cpu,
# scripts/lib.sh) at nice -10 where allowed (KIV_SERVER_NICE=0 leaves the
# priority), and so do the echo server's; --spread leaves every thread to
# the system's scheduler, to compare.
#
# With --calls the kernel counts the system calls of the server's main thread
# and of its wineserver (bench/callcount.py, perf): per datagram read, how
# many calls and wineserver round trips, for each phase.
#
# KIV_BENCH_HUBRIN and KIV_BENCH_ECHO name other builds of Hubrin.exe and
# UdpEcho.exe to run (a copy kept from before a change, to compare in one
# session).
#
# Figures go to standard output; the runs' files (logs, samples, database)
# stay in build/bench-run/.
source "$(dirname "$0")/../scripts/lib.sh"
source "$(dirname "$0")/serving.sh"

USERS=2000
RATES=""
SECONDS_OF_MESSAGES=60
HOLD=90
CONTACTS=10
TEXT_SIZE=40
ECHO_SECONDS=20
ECHO=1
ECHO_RATES=""
PROCESSES=4
LOSS=0
GUESS_SECONDS=15
GUESS_PROBES=40
PLACE=1
CALLS=0
while [ $# -gt 0 ]; do
  case "$1" in
    --users) USERS="$2"; shift 2 ;;
    --rates) RATES="$2"; shift 2 ;;
    --seconds) SECONDS_OF_MESSAGES="$2"; shift 2 ;;
    --hold) HOLD="$2"; shift 2 ;;
    --contacts) CONTACTS="$2"; shift 2 ;;
    --text-size) TEXT_SIZE="$2"; shift 2 ;;
    --echo-seconds) ECHO_SECONDS="$2"; shift 2 ;;
    --no-echo) ECHO=0; shift ;;
    --echo-rates) ECHO_RATES="$2"; shift 2 ;;
    --processes) PROCESSES="$2"; shift 2 ;;
    --loss) LOSS=1; shift ;;
    --guess-seconds) GUESS_SECONDS="$2"; shift 2 ;;
    --spread) PLACE=0; shift ;;
    --calls) CALLS=1; shift ;;
    *) sed -n '2,30p' "$0" >&2; exit 2 ;;
  esac
done

install_packages
# Only what the run starts.
configure_and_build --target Hubrin UdpEcho KivLoad kivdbsetup hubrinstop

HUBRIN_EXE="${KIV_BENCH_HUBRIN:-$BUILD/server/Hubrin.exe}"
ECHO_EXE="${KIV_BENCH_ECHO:-$BUILD/bench/UdpEcho.exe}"
RUN="$BUILD/bench-run"
rm -rf "$RUN"
mkdir -p "$RUN"
chmod 700 "$RUN"
SERVER_PREFIX="$BUILD/wine/bench-server"
LOAD_PREFIXES=()
for i in $(seq "$PROCESSES"); do LOAD_PREFIXES+=("$BUILD/wine/bench-load-$i"); done
LOAD_PREFIX="${LOAD_PREFIXES[0]}"
stop_all() {
  stop_wineserver "$SERVER_PREFIX"
  local p
  for p in "${LOAD_PREFIXES[@]}"; do stop_wineserver "$p"; done
}
trap stop_all EXIT
for p in "$SERVER_PREFIX" "${LOAD_PREFIXES[@]}"; do
  prepare_prefix "$p" null
  (export WINEPREFIX="$p"; start_wineserver)
done
on_server() { WINEPREFIX="$SERVER_PREFIX" "$@"; }
on_load() { WINEPREFIX="$LOAD_PREFIX" "$@"; }

free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until the program runs, then its pid.
wait_process() {
  local i pid
  for i in $(seq 200); do
    pid="$(find_process "$1" "$2")" && { echo "$pid"; return 0; }
    sleep 0.1
  done
  return 1
}

wineserver_of() { find_process wineserver "$1"; }

# Puts a server's main thread and the server prefix's wineserver on one CPU
# unless --spread; says which.
place() {
  local cpu=""
  [ "$PLACE" = 0 ] || cpu="$(place_server_cpu "$1" "$SERVER_PREFIX")"
  if [ -n "$cpu" ]; then
    echo "  placement: $2's main thread and its wineserver on CPU $cpu at nice $(ps -o ni= -p "$1" | tr -d ' '), its other threads on any"
  else
    echo "  placement: $2's threads and its wineserver on any CPU"
  fi
}

SAMPLER_PID=""
start_sampler() {
  python3 "$ROOT/bench/procstat.py" sample "$1" "${@:2}" &
  SAMPLER_PID=$!
}
stop_sampler() {
  [ -z "$SAMPLER_PID" ] || { kill "$SAMPLER_PID" 2>/dev/null || true; wait "$SAMPLER_PID" 2>/dev/null || true; }
  SAMPLER_PID=""
}

# With --calls: the kernel's counts of a server's main thread (its id is
# the process id under Wine) and of its prefix's wineserver, into FILE-main
# and FILE-wineserver.
COUNTERS=()
start_counters() {
  [ "$CALLS" = 1 ] || return 0
  python3 "$ROOT/bench/callcount.py" start "$1-main" "tid:$2" 2>/dev/null &
  COUNTERS+=($!)
  python3 "$ROOT/bench/callcount.py" start "$1-wineserver" "pid:$(wineserver_of "$SERVER_PREFIX")" 2>/dev/null &
  COUNTERS+=($!)
}
stop_counters() {
  local c
  for c in "${COUNTERS[@]}"; do kill -INT "$c" 2>/dev/null || true; wait "$c" 2>/dev/null || true; done
  COUNTERS=()
}

# The sampled processes' figures for one phase line of a program's output.
phase_figures() {
  local samples="$1" output="$2" phase="$3" counts="${4:-}" from to
  read -r from to < <(awk -v p="$phase" '$1 == "phase" && $2 == p { print $3, $4 }' "$output")
  [ -n "${from:-}" ] || return 0
  python3 "$ROOT/bench/procstat.py" summary "$samples" "$from" "$to" | sed "s/^/  ($phase) /"
  [ -z "$counts" ] || [ ! -f "$counts-main" ] || {
    python3 "$ROOT/bench/callcount.py" summary "$counts-main" "main thread" "$from" "$to"
    python3 "$ROOT/bench/callcount.py" summary "$counts-wineserver" wineserver "$from" "$to"
  } | sed "s/^/  ($phase) /"
}

echo "machine: $(nproc) cores, $(wine --version 2>/dev/null), $(uname -sr)"

# --- the floor: the bare echo, as Hubrin's main thread reads and sends ---
# echo_run TAG DRIVE_ARGS...: the echo server in Hubrin's prefix, one driver
# in each load prefix with its share of the sockets (and of a --rate).
echo_run() {
  local tag="$1" port i j drivers=()
  shift
  port="$(free_udp_port)"
  on_server wine "$ECHO_EXE" serve --port "$port" --seconds $((ECHO_SECONDS + 60)) \
    >"$RUN/echo-server-$tag.txt" 2>&1 &
  local echo_job=$!
  local echo_pid
  echo_pid="$(wait_process UdpEcho.exe "$SERVER_PREFIX")"
  place "$echo_pid" "echo server"
  start_sampler "$RUN/echo-samples-$tag.txt" "UdpEcho.exe=$echo_pid" "wineserver=$(wineserver_of "$SERVER_PREFIX")"
  start_counters "$RUN/echo-calls-$tag" "$echo_pid"
  sleep 2
  for i in $(seq "$PROCESSES"); do
    WINEPREFIX="${LOAD_PREFIXES[$((i - 1))]}" wine "$BUILD/bench/UdpEcho.exe" drive --port "$port" \
      --sockets $((64 / PROCESSES)) --size 64 --seconds "$ECHO_SECONDS" "$@" >"$RUN/echo-drive-$tag-$i.txt" 2>&1 &
    drivers+=($!)
  done
  for j in "${drivers[@]}"; do wait "$j" || true; done
  wait "$echo_job" || true
  stop_sampler
  stop_counters
  awk '$1 == "RESULT" { for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] += kv[2];
         if (kv[1] ~ /_ms$/ && kv[2] > m[kv[1]]) m[kv[1]] = kv[2] } }
       END { printf "  drivers: %d sent, %d echoed, lost %d, duplicated %d; round trip p99 %.1f ms, max %.1f ms (worst driver)\n",
             v["sent"], v["echoed"], v["lost"], v["duplicated"], m["p99_ms"], m["max_ms"] }' "$RUN"/echo-drive-"$tag"-*.txt
  sed 's/^/  /' "$RUN/echo-server-$tag.txt" | grep 'echo server'
  phase_figures "$RUN/echo-samples-$tag.txt" "$RUN/echo-drive-$tag-1.txt" echo "$RUN/echo-calls-$tag"
}

if [ "$ECHO" = 1 ]; then
  echo "== echo floor, saturated: 64 sockets, 2 datagrams of 64 bytes in flight on each, $ECHO_SECONDS s"
  echo_run closed --window 2
  for rate in ${ECHO_RATES//,/ }; do
    echo "== echo floor, paced: $rate datagrams/s from 64 sockets, $ECHO_SECONDS s"
    echo_run "paced-$rate" --rate $((rate / PROCESSES))
  done
fi

# With --users 0 only the floor is measured.
[ "$USERS" -gt 0 ] || exit 0

# --- the database: N users with one password, one digest made for all ---
DB="$RUN/kiv.db"
CONNECT="DRIVER=SQLite3;Database=$DB"
FIRST_UIN=100000
PASSWORD="$(head -c 64 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 8)"
printf '%s\n' "$PASSWORD" | on_server wine "$BUILD/server/tools/kivdbsetup.exe" "$CONNECT" --add-user "$FIRST_UIN" \
  >"$RUN/setup.txt" 2>&1 || { cat "$RUN/setup.txt" >&2; exit 1; }
# Behind the load's users: the guessing stage's probes and the UIN guessed.
GUESS_FIRST=$((FIRST_UIN + USERS))
GUESS_UIN=$((GUESS_FIRST + GUESS_PROBES))
python3 - "$DB" "$FIRST_UIN" "$((USERS + GUESS_PROBES + 1))" <<'EOF'
import sqlite3, sys
db, first, users = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
c = sqlite3.connect(db)
columns = [r[1] for r in c.execute("pragma table_info(kivusers_tb)")]
row = list(c.execute("select %s from kivusers_tb where uin = ?" % ",".join(columns), (first,)).fetchone())
at = columns.index("uin")
def rows():
    for uin in range(first + 1, first + users):
        row[at] = uin
        yield tuple(row)
c.executemany("insert into kivusers_tb (%s) values (%s)" % (",".join(columns), ",".join("?" * len(columns))),
              rows())
c.commit()
print("database: %d users from UIN %d" % (c.execute("select count(*) from kivusers_tb").fetchone()[0], first))
EOF

KEY='HKLM\SYSTEM\CurrentControlSet\Services\Hubrin\Parameters'
reg_set() { on_server wine reg add "$KEY" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1; }
reg_set "Connect String" REG_SZ "$CONNECT"
reg_set "Enable Logging" REG_SZ Yes
reg_set "Log Type" REG_DWORD 149
reg_set "IP Grant" REG_SZ Yes
reg_set "Enable Httpd" REG_SZ No

port="$(free_udp_port)"
reg_set "UDP Listen Port" REG_DWORD "$port"
mkdir -p "$RUN/log"
reg_set "Log Directory Name" REG_SZ "Z:${RUN//\//\\}\\log"
on_server wine "$HUBRIN_EXE" >"$RUN/hubrin.txt" 2>&1 &
hubrin_job=$!
hubrin_pid="$(wait_process Hubrin.exe "$SERVER_PREFIX")" || { log "Hubrin did not start"; exit 1; }
wait_until_serving "$port" || { log "Hubrin does not answer on UDP port $port"; exit 1; }
echo "== Hubrin"
place "$hubrin_pid" Hubrin
# The socket's receive buffer as the system keeps it (twice what was asked).
ss -uamn "sport = :$port" 2>/dev/null | awk '/skmem/ { if (match($0, /rb[0-9]+/)) print "  receive buffer: " substr($0, RSTART + 2, RLENGTH - 2) " bytes" }'
if [ "$GUESS_SECONDS" != 0 ]; then
  echo "== guessing: 127.0.0.2 guesses UIN $GUESS_UIN's password at 2,000 sign-ins/s for ${GUESS_SECONDS} s, 127.0.0.1 signs $GUESS_PROBES users in meanwhile"
  python3 "$ROOT/bench/guess-stage.py" --port "$port" --password "$PASSWORD" --first-uin "$GUESS_FIRST" \
    --probes "$GUESS_PROBES" --guess-uin "$GUESS_UIN" --seconds "$GUESS_SECONDS"
fi
watched=("Hubrin.exe=$hubrin_pid" "wineserver=$(wineserver_of "$SERVER_PREFIX")")
for i in $(seq "$PROCESSES"); do
  watched+=("load-wineserver-$i=$(wineserver_of "${LOAD_PREFIXES[$((i - 1))]}")")
done
start_sampler "$RUN/samples.txt" "${watched[@]}"
start_counters "$RUN/calls" "$hubrin_pid"
client_port=$port
relay_job=""
if [ "$LOSS" = 1 ]; then
  client_port="$(free_udp_port)"
  python3 "$ROOT/bench/loss-relay.py" --listen "$client_port" --to "$port" --drop 0.3 --duplicate 0.1 --reorder 0.1 \
    >"$RUN/relay.txt" 2>&1 &
  relay_job=$!
  echo "== through a lossy relay: 30% dropped both ways, 10% duplicated, 10% reordered"
fi
rate_args=()
[ -z "$RATES" ] || rate_args=(--rates "$RATES")
SYNC="$RUN/sync"
mkdir -p "$SYNC"
share=$((USERS / PROCESSES / 2 * 2))
echo "== Hubrin: $USERS users in $PROCESSES load processes, $CONTACTS contacts each, hold $HOLD s, then stages of $SECONDS_OF_MESSAGES s at ${RATES:-no} messages/s"
echo "   command: bench/run-load.sh --users $USERS --processes $PROCESSES --contacts $CONTACTS ${rate_args[*]} --seconds $SECONDS_OF_MESSAGES --hold $HOLD --text-size $TEXT_SIZE$([ "$LOSS" = 1 ] && echo ' --loss')"
jobs_started=()
for i in $(seq "$PROCESSES"); do
  first=$((FIRST_UIN + (i - 1) * share))
  count=$share
  [ "$i" -lt "$PROCESSES" ] || count=$((USERS - (i - 1) * share))
  WINEPREFIX="${LOAD_PREFIXES[$((i - 1))]}" wine "$BUILD/bench/KivLoad.exe" --port "$client_port" --users "$count" \
    --first-uin "$first" --password "$PASSWORD" --contacts "$CONTACTS" "${rate_args[@]}" \
    --seconds "$SECONDS_OF_MESSAGES" --hold "$HOLD" --text-size "$TEXT_SIZE" \
    --processes "$PROCESSES" --sync-dir "Z:${SYNC//\//\\}" >"$RUN/load-$i.txt" 2>&1 &
  jobs_started+=($!)
done
# The first process's progress, while they all run.
tail -f "$RUN/load-1.txt" --pid "${jobs_started[0]}" 2>/dev/null | grep --line-buffered '^  signing in\|^on line after' &
status=0
for j in "${jobs_started[@]}"; do wait "$j" || status=$?; done
if [ -n "$relay_job" ]; then
  kill -TERM "$relay_job" 2>/dev/null || true
  wait "$relay_job" || true
  cat "$RUN/relay.txt"
fi
on_server wine "$BUILD/server/tools/hubrinstop.exe" >/dev/null 2>&1 || true
# An orderly stop takes everyone off line and writes out their undelivered
# messages; one that does not end in three minutes is reported and ended.
for i in $(seq 1800); do kill -0 "$hubrin_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$hubrin_pid" 2>/dev/null; then
  log "Hubrin did not end within three minutes of its stop; ending it"
  kill "$hubrin_pid" 2>/dev/null || true
  status=1
fi
wait "$hubrin_job" || true
stop_sampler
stop_counters
python3 "$ROOT/bench/load-summary.py" --database "$DB" "$SYNC" "$RUN"/load-*.txt || status=1
echo "== by phase: Hubrin's process and wineserver, the generators' wineservers"
for phase in $(awk '$1 == "phase" { print $2 }' "$RUN/load-1.txt"); do
  phase_figures "$RUN/samples.txt" "$RUN/load-1.txt" "$phase" "$RUN/calls"
done
count_log() { cat "$RUN"/log/* 2>/dev/null | grep -c "$1" || true; }
echo "   log: $(count_log 'Didnt Get KA') keep-alive expiries, $(count_log 'Msg Retry') resend give-ups"
exit $status
