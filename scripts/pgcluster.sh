# A private PostgreSQL 15 cluster for one test run: its own data directory,
# 127.0.0.1 only on a port of its own, one database and one role with a
# password. Sourced by lib.sh; start_test_postgres exports the connect string.

PG_BIN="${KIV_PG_BIN:-/usr/lib/postgresql/15/bin}"
PG_ROLE=kivtest
PG_DATABASE=kivtest

# Runs a PostgreSQL program as the cluster's owner (PostgreSQL refuses root).
pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The cluster lives in the build tree unless its owner cannot reach it there
# or the path is too long for the server's socket (the limit is 107 bytes).
pg_pick_base() {
  local base="$BUILD/pg" fallback
  fallback="/tmp/kiv-pg-$(printf '%s' "$BUILD" | cksum | cut -d' ' -f1)"
  [ ${#base} -le 80 ] || base="$fallback"
  mkdir -p "$base"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$base"
    if ! runuser -u postgres -- test -w "$base" 2>/dev/null; then
      base="$fallback"
      mkdir -p "$base"
      chown postgres: "$base"
    fi
  fi
  chmod 700 "$base"
  printf '%s' "$base"
}

# A free port, starting from one derived from the build path so that
# worktrees running side by side rarely meet.
pg_pick_port() {
  local port=$((20000 + $(printf '%s' "$BUILD" | cksum | cut -d' ' -f1) % 20000))
  local tries=0
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
    tries=$((tries + 1))
    [ $tries -lt 100 ] || return 1
  done
  printf '%s' "$port"
}

pg_init_cluster() {
  local base="$1" data="$1/data"
  [ -f "$data/.kiv-ready" ] && return 0
  log "initialising PostgreSQL cluster in $data"
  rm -rf "$data"
  pg_as_owner "$PG_BIN/initdb" -D "$data" -E UTF8 --locale=C.UTF-8 \
    --auth-local=peer --auth-host=scram-sha-256 >"$base/initdb.log" 2>&1 || return 1
  cat >>"$data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$base'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
EOF
  touch "$data/.kiv-ready"
}

# The test role's password is made once per cluster and kept beside it. The
# database holds the programs' 8-bit ANSI texts as they are: WIN1252, which
# the ANSI driver passes through unchanged (a UTF8 database refuses them).
pg_prepare_role() {
  local base="$1" port="$2" pwfile="$1/kivtest.password"
  if [ ! -s "$pwfile" ]; then
    (umask 077 && head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$pwfile")
  fi
  local pw
  pw="$(cat "$pwfile")"
  pg_as_owner "$PG_BIN/psql" -X -q -h "$base" -p "$port" -d postgres -v ON_ERROR_STOP=1 \
    -v role="$PG_ROLE" -v pw="$pw" -v db="$PG_DATABASE" >/dev/null <<'EOF' || return 1
SELECT format('CREATE ROLE %I LOGIN CREATEDB', :'role')
  WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('ALTER ROLE %I PASSWORD %L', :'role', :'pw') \gexec
SELECT format('DROP DATABASE %I', :'db') FROM pg_database
  WHERE datname = :'db' AND pg_encoding_to_char(encoding) <> 'WIN1252' \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L LC_COLLATE %L LC_CTYPE %L TEMPLATE template0',
              :'db', :'role', 'WIN1252', 'C', 'C')
  WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'db') \gexec
EOF
  printf '%s' "$pw"
}

# Starts the cluster (initialising it on the first run) and exports
# KIV_TEST_PG_CONNECT; on failure exports it empty with the reason in
# KIV_TEST_PG_ERROR, so that the PostgreSQL tests fail rather than skip.
start_test_postgres() {
  export KIV_TEST_PG_CONNECT="" KIV_TEST_PG_ERROR=""
  PG_BASE="$(pg_pick_base)"
  local port pw
  # A cluster left running by an interrupted run is stopped before its
  # port is chosen again.
  if [ -f "$PG_BASE/data/postmaster.pid" ]; then
    pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_BASE/data" stop -m fast >/dev/null 2>&1 || true
  fi
  if ! pg_init_cluster "$PG_BASE"; then
    KIV_TEST_PG_ERROR="initdb failed, see $PG_BASE/initdb.log"
  elif ! port="$(pg_pick_port)"; then
    KIV_TEST_PG_ERROR="no free port for PostgreSQL"
  else
    if ! pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_BASE/data" -l "$PG_BASE/server.log" \
         -o "-p $port" -w -t 60 start >/dev/null 2>&1; then
      KIV_TEST_PG_ERROR="PostgreSQL did not start, see $PG_BASE/server.log"
    elif ! pw="$(pg_prepare_role "$PG_BASE" "$port")"; then
      KIV_TEST_PG_ERROR="could not create the test role and database"
    else
      KIV_TEST_PG_CONNECT="DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=$port;Database=$PG_DATABASE;Uid=$PG_ROLE;Pwd=$pw"
      log "PostgreSQL on 127.0.0.1:$port ($PG_BASE)"
      return 0
    fi
  fi
  log "PostgreSQL UNAVAILABLE: $KIV_TEST_PG_ERROR"
  return 0
}

stop_test_postgres() {
  [ -n "${PG_BASE:-}" ] && [ -f "$PG_BASE/data/postmaster.pid" ] || return 0
  pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_BASE/data" stop -m fast >/dev/null 2>&1 || true
}
