#!/usr/bin/env bash
# Load benchmark, run by hand: the UDP echo floor, then Hubrin on a fresh
# SQLite database of N users under load from KivLoad: sign-in, a hold with
# keep-alives only, then one stage of messages for each rate given. Hubrin and the echo server run in one Wine prefix, the load
# programs in another, so that each side has a wineserver of its own.
#
#   bench/run-load.sh [--users 2000] [--rates 100,200] [--seconds 60] [--hold 90]
#                     [--contacts 10] [--text-size 40] [--echo-seconds 20] [--no-echo]
#
# Figures go to standard output; the runs' files (logs, samples, database)
# stay in build/bench-run/.
source "$(dirname "$0")/../scripts/lib.sh"

USERS=2000
RATES=""
SECONDS_OF_MESSAGES=60
HOLD=90
CONTACTS=10
TEXT_SIZE=40
ECHO_SECONDS=20
ECHO=1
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
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done

install_packages
configure_and_build

RUN="$BUILD/bench-run"
rm -rf "$RUN"
mkdir -p "$RUN"
chmod 700 "$RUN"
SERVER_PREFIX="$BUILD/wine/bench-server"
LOAD_PREFIX="$BUILD/wine/bench-load"
prepare_prefix "$SERVER_PREFIX" null
prepare_prefix "$LOAD_PREFIX" null
trap 'stop_wineserver "$SERVER_PREFIX"; stop_wineserver "$LOAD_PREFIX"' EXIT
(export WINEPREFIX="$SERVER_PREFIX"; start_wineserver)
(export WINEPREFIX="$LOAD_PREFIX"; start_wineserver)
on_server() { WINEPREFIX="$SERVER_PREFIX" "$@"; }
on_load() { WINEPREFIX="$LOAD_PREFIX" "$@"; }

free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The newest process of a program that runs in the given prefix, by name.
find_process() {
  local name="$1" prefix="$2" pid found=""
  for pid in $(pgrep -f "$name" 2>/dev/null); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
      found="$pid"
    fi
  done
  [ -n "$found" ] && echo "$found"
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

SAMPLER_PID=""
start_sampler() {
  python3 "$ROOT/bench/procstat.py" sample "$1" "${@:2}" &
  SAMPLER_PID=$!
}
stop_sampler() {
  [ -z "$SAMPLER_PID" ] || { kill "$SAMPLER_PID" 2>/dev/null || true; wait "$SAMPLER_PID" 2>/dev/null || true; }
  SAMPLER_PID=""
}

# The sampled processes' figures for one phase line of a program's output.
phase_figures() {
  local samples="$1" output="$2" phase="$3" from to
  read -r from to < <(awk -v p="$phase" '$1 == "phase" && $2 == p { print $3, $4 }' "$output")
  [ -n "${from:-}" ] || return 0
  python3 "$ROOT/bench/procstat.py" summary "$samples" "$from" "$to" | sed "s/^/  ($phase) /"
}

echo "machine: $(nproc) cores, $(wine --version 2>/dev/null), $(uname -sr)"

# --- the floor: the bare echo, as Hubrin's main thread reads and sends ---
if [ "$ECHO" = 1 ]; then
  port="$(free_udp_port)"
  on_server wine "$BUILD/bench/UdpEcho.exe" serve --port "$port" --seconds $((ECHO_SECONDS + 60)) \
    >"$RUN/echo-server.txt" 2>&1 &
  echo_job=$!
  echo_pid="$(wait_process UdpEcho.exe "$SERVER_PREFIX")"
  start_sampler "$RUN/echo-samples.txt" "UdpEcho.exe=$echo_pid" "wineserver=$(wineserver_of "$SERVER_PREFIX")"
  sleep 2
  echo "== echo floor: 64 sockets, 4 datagrams of 64 bytes in flight on each, $ECHO_SECONDS s"
  on_load wine "$BUILD/bench/UdpEcho.exe" drive --port "$port" --sockets 64 --window 4 --size 64 \
    --seconds "$ECHO_SECONDS" >"$RUN/echo-drive.txt" 2>&1 || true
  grep -v '^phase\|^RESULT' "$RUN/echo-drive.txt"
  wait "$echo_job" || true
  stop_sampler
  cat "$RUN/echo-server.txt"
  phase_figures "$RUN/echo-samples.txt" "$RUN/echo-drive.txt" echo
fi

# --- the database: N users with one password, one digest made for all ---
DB="$RUN/kiv.db"
CONNECT="DRIVER=SQLite3;Database=$DB"
FIRST_UIN=100000
PASSWORD="$(head -c 64 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 8)"
printf '%s\n' "$PASSWORD" | on_server wine "$BUILD/server/tools/kivdbsetup.exe" "$CONNECT" --add-user "$FIRST_UIN" \
  >"$RUN/setup.txt" 2>&1 || { cat "$RUN/setup.txt" >&2; exit 1; }
python3 - "$DB" "$FIRST_UIN" "$USERS" <<'EOF'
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

# Hubrin answers a keep-alive from a UIN that is not signed in with 240
# once its start-up is done.
wait_until_serving() {
  python3 - "$1" <<'EOF'
import socket, struct, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(0.3)
for i in range(200):
    s.sendto(struct.pack("<HHHHII", 3, 1070, i, 0, 1, 0), ("127.0.0.1", int(sys.argv[1])))
    try:
        if struct.unpack("<HH", s.recv(600)[:4])[1] == 240:
            sys.exit(0)
    except socket.timeout:
        pass
sys.exit(1)
EOF
}

port="$(free_udp_port)"
reg_set "UDP Listen Port" REG_DWORD "$port"
mkdir -p "$RUN/log"
reg_set "Log Directory Name" REG_SZ "Z:${RUN//\//\\}\\log"
on_server wine "$BUILD/server/Hubrin.exe" >"$RUN/hubrin.txt" 2>&1 &
hubrin_job=$!
hubrin_pid="$(wait_process Hubrin.exe "$SERVER_PREFIX")" || { log "Hubrin did not start"; exit 1; }
wait_until_serving "$port" || { log "Hubrin does not answer on UDP port $port"; exit 1; }
start_sampler "$RUN/samples.txt" "Hubrin.exe=$hubrin_pid" "wineserver=$(wineserver_of "$SERVER_PREFIX")" \
  "load-wineserver=$(wineserver_of "$LOAD_PREFIX")"
# The generator's own process, sampled once it runs.
( load_pid="$(wait_process KivLoad.exe "$LOAD_PREFIX")" &&
  exec python3 "$ROOT/bench/procstat.py" sample "$RUN/load-samples.txt" "KivLoad.exe=$load_pid" ) &
rate_args=()
[ -z "$RATES" ] || rate_args=(--rates "$RATES")
echo "== Hubrin: $USERS users, $CONTACTS contacts each, hold $HOLD s, then stages of $SECONDS_OF_MESSAGES s at ${RATES:-no} messages/s"
echo "   load: wine build/bench/KivLoad.exe --port $port --users $USERS --first-uin $FIRST_UIN --password (the users') --contacts $CONTACTS ${rate_args[*]} --seconds $SECONDS_OF_MESSAGES --hold $HOLD --text-size $TEXT_SIZE"
set +e
on_load wine "$BUILD/bench/KivLoad.exe" --port "$port" --users "$USERS" --first-uin "$FIRST_UIN" \
  --password "$PASSWORD" --contacts "$CONTACTS" "${rate_args[@]}" --seconds "$SECONDS_OF_MESSAGES" \
  --hold "$HOLD" --text-size "$TEXT_SIZE" 2>&1 | tee "$RUN/load.txt" | grep --line-buffered -v '^phase'
status=${PIPESTATUS[0]}
set -e
on_server wine "$BUILD/server/tools/hubrinstop.exe" >/dev/null 2>&1 || true
wait "$hubrin_job" || true
stop_sampler
echo "== by phase: Hubrin's process and wineserver, the generator's process and wineserver"
for phase in $(awk '$1 == "phase" { print $2 }' "$RUN/load.txt"); do
  phase_figures "$RUN/samples.txt" "$RUN/load.txt" "$phase"
  phase_figures "$RUN/load-samples.txt" "$RUN/load.txt" "$phase"
done
count_log() { cat "$RUN"/log/* 2>/dev/null | grep -c "$1" || true; }
echo "   log: $(count_log 'Didnt Get KA') keep-alive expiries, $(count_log 'Msg Retry') resend give-ups"
exit $status
