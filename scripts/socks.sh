# A SOCKS server for the client's proxy tests: dante on 127.0.0.1 with its
# own configuration, log and pid file under build/socks (the system's own
# configuration is never read). Exports KIV_TEST_SOCKS5 as host:port, or
# empty with the reason in KIV_TEST_SOCKS_ERROR. Run as root, it also makes
# the system account "kivsocks" (no shell, no home) for the username method
# and exports KIV_TEST_SOCKS_USER and KIV_TEST_SOCKS_PASSWORD.

socks_test_account() {
  export KIV_TEST_SOCKS_USER="" KIV_TEST_SOCKS_PASSWORD=""
  [ "$(id -u)" -eq 0 ] || return 0
  if ! id kivsocks >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin kivsocks 2>/dev/null || return 0
  fi
  # The same password for every run, so that runs of several work trees at
  # once do not change it under each other; the account has no shell, and
  # dante accepts it only from 127.0.0.0/8 while the tests run.
  local password="kivsocks-test"
  printf 'kivsocks:%s\n' "$password" | chpasswd 2>/dev/null || return 0
  KIV_TEST_SOCKS_USER=kivsocks
  KIV_TEST_SOCKS_PASSWORD="$password"
}

start_test_socks() {
  export KIV_TEST_SOCKS5="" KIV_TEST_SOCKS_ERROR=""
  SOCKS_BASE="$BUILD/socks"
  mkdir -p "$SOCKS_BASE"
  stop_test_socks
  local port
  if ! command -v danted >/dev/null; then
    KIV_TEST_SOCKS_ERROR="danted is not installed"
  elif ! port="$(free_test_port 0)"; then
    KIV_TEST_SOCKS_ERROR="no free port for the SOCKS server"
  else
    local unprivileged=""
    [ "$(id -u)" -eq 0 ] && unprivileged="user.unprivileged: nobody
user.privileged: root"
    socks_test_account
    cat >"$SOCKS_BASE/danted.conf" <<CONF
logoutput: $SOCKS_BASE/danted.log
internal: 127.0.0.1 port = $port
external: 127.0.0.1
clientmethod: none
socksmethod: username none
$unprivileged
client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }
socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: connect bind udpassociate }
socks pass { from: 0.0.0.0/0 to: 127.0.0.0/8 command: bindreply udpreply }
CONF
    danted -f "$SOCKS_BASE/danted.conf" -p "$SOCKS_BASE/danted.pid" -D >/dev/null 2>&1
    if wait_test_port "$port"; then
      KIV_TEST_SOCKS5="127.0.0.1:$port"
      log "SOCKS server on $KIV_TEST_SOCKS5 ($SOCKS_BASE)"
      return 0
    fi
    KIV_TEST_SOCKS_ERROR="danted did not start, see $SOCKS_BASE/danted.log"
  fi
  log "SOCKS server UNAVAILABLE: $KIV_TEST_SOCKS_ERROR"
  return 0
}

stop_test_socks() {
  local pidfile="${SOCKS_BASE:-$BUILD/socks}/danted.pid"
  [ -f "$pidfile" ] || return 0
  local pid
  pid="$(cat "$pidfile" 2>/dev/null)"
  # Only the server this script started, by its recorded id.
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -f "$pidfile"
}
