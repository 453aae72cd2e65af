#!/usr/bin/env bash
# Session benchmark, run by hand: Hubrin on a fresh SQLite database with
# two users, then client_session_bench signing in directly and through the
# UDP relay of a dante started on 127.0.0.1, sending messages and logging
# off. Figures go to standard output; the run's files stay in
# build/session-run/.
#
#   bench/run-session.sh [--count 200] [--text 40]
source "$(dirname "$0")/../scripts/lib.sh"
source "$(dirname "$0")/serving.sh"

COUNT=200
TEXT=40
while [ $# -gt 0 ]; do
  case "$1" in
    --count) COUNT="$2"; shift 2 ;;
    --text) TEXT="$2"; shift 2 ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done

install_packages
configure_and_build

RUN="$BUILD/session-run"
rm -rf "$RUN"
mkdir -p "$RUN"
chmod 700 "$RUN"
PREFIX="$BUILD/wine/bench-session"
prepare_prefix "$PREFIX" null
start_wineserver
HUBRIN_JOB=""
finish() {
  stop_test_socks
  if [ -n "$HUBRIN_JOB" ]; then
    wine "$BUILD/server/tools/hubrinstop.exe" >/dev/null 2>&1 || true
    wait "$HUBRIN_JOB" 2>/dev/null || true
  fi
  stop_wineserver "$PREFIX"
}
trap finish EXIT

UIN=100000
DB="$RUN/kiv.db"
CONNECT="DRIVER=SQLite3;Database=$DB"
PASSWORD="$(head -c 64 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 8)"
for u in "$UIN" $((UIN + 1)); do
  printf '%s\n' "$PASSWORD" | wine "$BUILD/server/tools/kivdbsetup.exe" "$CONNECT" --add-user "$u" \
    >>"$RUN/setup.txt" 2>&1 || { cat "$RUN/setup.txt" >&2; exit 1; }
done

# The server core's own figure, same run, before Hubrin takes the service key.
SERVER_US="$(wine "$BUILD/server/core/bench/server_core_bench.exe" 2>/dev/null | tee "$RUN/server-core.txt" |
  sed -n 's/^round trips: .*, \([0-9.]*\) us each.*/\1/p')"

PORT="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
KEY='HKLM\SYSTEM\CurrentControlSet\Services\Hubrin\Parameters'
reg_set() { wine reg add "$KEY" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1; }
reg_set "Connect String" REG_SZ "$CONNECT"
reg_set "UDP Listen Port" REG_DWORD "$PORT"
reg_set "Enable Logging" REG_SZ Yes
reg_set "Log Type" REG_DWORD 149
reg_set "Log Directory Name" REG_SZ "Z:${RUN//\//\\}"
reg_set "IP Grant" REG_SZ Yes
reg_set "Enable Httpd" REG_SZ No
wine "$BUILD/server/Hubrin.exe" >"$RUN/hubrin.txt" 2>&1 &
HUBRIN_JOB=$!

wait_until_serving "$PORT" || { log "Hubrin does not answer on UDP port $PORT"; exit 1; }

start_test_socks
echo "machine: $(nproc) cores, $(wine --version 2>/dev/null), $(uname -sr)"
echo "== client session: $COUNT messages of $TEXT bytes, each awaited, direct and through dante's UDP relay"
SOCKS_ARGS=()
[ -n "$KIV_TEST_SOCKS5" ] && SOCKS_ARGS=(--socks5 "$KIV_TEST_SOCKS5")
printf '%s\n' "$PASSWORD" | wine "$BUILD/client/core/net/bench/client_session_bench.exe" 127.0.0.1 "$PORT" "$UIN" \
  "$COUNT" --text "$TEXT" ${SERVER_US:+--server-us "$SERVER_US"} "${SOCKS_ARGS[@]}" 2>"$RUN/bench-errors.txt" | tee "$RUN/figures.txt"
