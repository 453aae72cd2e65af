#!/usr/bin/env bash
# The README's "scripts/run --client" as a new user runs it: Hubrin as its
# service on a fresh data folder, Talvo in its own prefix on an Xvfb of the
# run's own; within 30 s the first user is on line (Hubrin's log and his
# last login), and Ctrl-C ends both in order.
# usage: run_client.sh BUILD_DIR SCREENSHOT_DIR
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$1"
SHOTS="$2"
DATA="$(mktemp -d)"
OUT="$DATA.out"
trap 'rm -rf "$DATA" "$OUT"' EXIT

fail() {
  echo "FAILED: $*"
  echo "--- scripts/run's output:"
  cat "$OUT"
  echo "--- Hubrin's log:"
  cat "$DATA"/log/* 2>/dev/null | tail -n 20
  [ -z "${RUN_PID:-}" ] || kill -INT -- "-$RUN_PID" 2>/dev/null
  sleep 5
  [ -z "${RUN_PID:-}" ] || kill -KILL -- "-$RUN_PID" 2>/dev/null
  exit 1
}

# A UDP port of 127.0.0.1 that nothing holds.
PORT="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
STARTED="$(date +%s)"
env -u DISPLAY KIV_BUILD_DIR="$BUILD" KIV_DATA_DIR="$DATA" KIV_RUN_PORT="$PORT" \
  setsid "$ROOT/scripts/run" --client >"$OUT" 2>&1 </dev/null &
RUN_PID=$!

# Set-up (two prefixes the first time, the service's install) may take
# minutes; from Talvo's start the sign-in gets 30 s.
for _ in $(seq 600); do
  grep -q "Press Ctrl-C to stop Talvo and the server." "$OUT" && break
  kill -0 "$RUN_PID" 2>/dev/null || fail "scripts/run ended before Talvo started"
  sleep 0.5
done
grep -q "Press Ctrl-C to stop Talvo and the server." "$OUT" || fail "Talvo never started"
for _ in $(seq 60); do
  grep -qs "User Online 1001" "$DATA"/log/* && break
  sleep 0.5
done
grep -qs "User Online 1001" "$DATA"/log/* || fail "1001 not on line within 30 s"
LAST="$(sqlite3 "$DATA/kiv.db" "select lastlogin from kivusers_tb where uin = 1001")"
[ -n "$LAST" ] && [ "$LAST" -ge "$((STARTED - 5))" ] || fail "1001's last login not set by this sign-in: '$LAST'"

DISPLAY_NAME="$(sed -n 's/^  display: *\(:[0-9]*\).*/\1/p' "$OUT")"
mkdir -p "$SHOTS"
[ -z "$DISPLAY_NAME" ] || import -display "$DISPLAY_NAME" -window root "$SHOTS/run_client.png" 2>/dev/null

kill -INT -- "-$RUN_PID"
for _ in $(seq 120); do
  kill -0 "$RUN_PID" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$RUN_PID" 2>/dev/null && fail "Ctrl-C did not end the run within 60 s"
wait "$RUN_PID"
status=$?
grep -q "the service Hubrin has stopped" "$OUT" || fail "the service was not stopped in order"
[ $status -eq 0 ] || fail "scripts/run ended with $status"
echo "scripts/run --client: 1001 on line, ended in order"
