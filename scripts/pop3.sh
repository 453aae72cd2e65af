# A POP3 server for the mail-check tests: dovecot on 127.0.0.1 with its own
# configuration, user list, maildir, log and run folder under build/pop3 (the
# system's own configuration is never read). One user, "kivtest" with the
# password "kivpass"; the tests write the mailbox's messages themselves.
# Exports KIV_TEST_POP3 as host:port and KIV_TEST_POP3_MAILDIR (the maildir
# as Wine sees it), or KIV_TEST_POP3 empty with the reason in
# KIV_TEST_POP3_ERROR.

start_test_pop3() {
  export KIV_TEST_POP3="" KIV_TEST_POP3_ERROR="" KIV_TEST_POP3_MAILDIR="" KIV_TEST_POP3_BASE=""
  POP3_BASE="$BUILD/pop3"
  stop_test_pop3
  rm -rf "$POP3_BASE"
  mkdir -p "$POP3_BASE/run" "$POP3_BASE/state" "$POP3_BASE/mail/kivtest/"{cur,new,tmp}
  local port
  if [ ! -x /usr/sbin/dovecot ] || [ ! -e /usr/lib/dovecot/pop3 ]; then
    KIV_TEST_POP3_ERROR="dovecot-pop3d is not installed"
  elif ! port="$(free_test_port 110)"; then
    KIV_TEST_POP3_ERROR="no free port for the POP3 server"
  else
    printf 'kivtest:{PLAIN}kivpass\n' >"$POP3_BASE/users"
    # Mail is read as an unprivileged user (dovecot refuses root); the
    # tests write and delete the message files in these folders.
    local uid=nobody gid=nogroup
    [ "$(id -u)" -eq 0 ] || { uid="$(id -u)"; gid="$(id -g)"; }
    [ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$POP3_BASE/mail"
    chmod -R a+rwx "$POP3_BASE/mail"
    cat >"$POP3_BASE/dovecot.conf" <<CONF
base_dir = $POP3_BASE/run
state_dir = $POP3_BASE/state
log_path = $POP3_BASE/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
auth_failure_delay = 0
first_valid_uid = 1
first_valid_gid = 1
mail_location = maildir:$POP3_BASE/mail/%u
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $POP3_BASE/users
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$POP3_BASE/mail/%u
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  inet_listener pop3s {
    port = 0
  }
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = 0
  }
}
CONF
    /usr/sbin/dovecot -c "$POP3_BASE/dovecot.conf" >"$POP3_BASE/start.log" 2>&1 || true
    if wait_test_port "$port"; then
      KIV_TEST_POP3="127.0.0.1:$port"
      KIV_TEST_POP3_MAILDIR="Z:${POP3_BASE//\//\\}\\mail\\kivtest"
      # scripts/netns-run starts a copy on port 110 in its namespace.
      export KIV_TEST_POP3_BASE="$POP3_BASE"
      log "POP3 server on $KIV_TEST_POP3 ($POP3_BASE)"
      return 0
    fi
    KIV_TEST_POP3_ERROR="dovecot did not start, see $POP3_BASE/dovecot.log"
  fi
  log "POP3 server UNAVAILABLE: $KIV_TEST_POP3_ERROR"
  return 0
}

stop_test_pop3() {
  local pidfile="${POP3_BASE:-$BUILD/pop3}/run/master.pid"
  [ -f "$pidfile" ] || return 0
  local pid
  pid="$(cat "$pidfile" 2>/dev/null)"
  # Only the server this script started, by its recorded id.
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -f "$pidfile"
}
