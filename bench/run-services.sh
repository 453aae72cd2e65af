#!/usr/bin/env bash
# Services benchmark, run by hand: dovecot with a mailbox of 100 messages and
# vsftpd with a 1 MiB file, both on 127.0.0.1; services_bench checks the
# mailbox (against a plain blocking dialogue of the same commands) and
# downloads the file (against curl, timed here in the same run). Figures go
# to standard output.
#
#   bench/run-services.sh [--messages 100] [--rounds 5]
source "$(dirname "$0")/../scripts/lib.sh"

MESSAGES=100
ROUNDS=5
while [ $# -gt 0 ]; do
  case "$1" in
    --messages) MESSAGES="$2"; shift 2 ;;
    --rounds) ROUNDS="$2"; shift 2 ;;
    *) sed -n '2,8p' "$0" >&2; exit 2 ;;
  esac
done

install_packages
configure_and_build --target services_bench

PREFIX="$BUILD/wine/bench-services"
prepare_prefix "$PREFIX" null
start_wineserver
trap 'stop_test_pop3; stop_test_ftp; stop_wineserver "$PREFIX"' EXIT
start_test_pop3
start_test_ftp
[ -n "$KIV_TEST_POP3" ] && [ -n "$KIV_TEST_FTP" ] || { log "servers missing: $KIV_TEST_POP3_ERROR $KIV_TEST_FTP_ERROR"; exit 1; }

python3 - "$BUILD/pop3/mail/kivtest/new" "$MESSAGES" <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
for n in range(1, count + 1):
    with open(f"{folder}/{1000000000 + n}.M{n}P1.kivbench", "w") as f:
        f.write(f"From: Sender {n} <s{n}@kiv.test>\nSubject: Message {n}\n"
                f"Date: Mon, 7 Dec 2026 10:00:00 +0000\nX-UIDL: bench-{n}\n\n" + "body line\n" * 20)
PY
chmod -R a+rw "$BUILD/pop3/mail"

# curl's best-of-rounds median for the same file, in microseconds.
CURL_US=$(for i in $(seq "$ROUNDS"); do
  curl -s -o /dev/null -w '%{time_total}\n' "ftp://$KIV_TEST_FTP/pub/patch1m.bin"
done | sort -n | awk '{ t[NR] = $1 } END { printf "%.0f", t[int((NR + 1) / 2)] * 1000000 }')

echo "machine: $(nproc) cores, $(wine --version 2>/dev/null), $(uname -sr)"
echo "== mailbox check of $MESSAGES messages, patch download of 1 MiB; medians of $ROUNDS rounds"
printf '%s\n' kivpass | wine "$BUILD/client/core/services/bench/services_bench.exe" \
  --pop3 "$KIV_TEST_POP3" kivtest --ftp "$KIV_TEST_FTP" pub/patch1m.bin 1048576 --curl-us "$CURL_US" \
  --rounds "$ROUNDS"
echo "sha256 of the served file: $(sha256sum "$BUILD/ftp/root/pub/patch1m.bin" | cut -d' ' -f1)"
