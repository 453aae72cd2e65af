# An FTP server for the patch-download tests: vsftpd on 127.0.0.1, anonymous
# and passive only, with its own configuration, files and log under
# build/ftp (the system's own configuration is never read). Its files: a
# 20000-byte and a 1 MiB file of known bytes, a 100-byte one, and the
# stand-in update program when it is built (patchmarker.exe). Exports
# KIV_TEST_FTP as host:port, or empty with the reason in KIV_TEST_FTP_ERROR.
# Its greeting is a multi-line "220-" reply (the banner file).

start_test_ftp() {
  export KIV_TEST_FTP="" KIV_TEST_FTP_ERROR=""
  FTP_BASE="$BUILD/ftp"
  stop_test_ftp
  rm -rf "$FTP_BASE"
  mkdir -p "$FTP_BASE/root/pub" "$FTP_BASE/empty"
  local port
  if [ ! -x /usr/sbin/vsftpd ]; then
    KIV_TEST_FTP_ERROR="vsftpd is not installed"
  elif ! id ftp >/dev/null 2>&1; then
    KIV_TEST_FTP_ERROR="no ftp user for anonymous sessions"
  elif ! port="$(free_test_port 200)"; then
    KIV_TEST_FTP_ERROR="no free port for the FTP server"
  else
    # Bytes i % 251, so a wrong offset anywhere shows in the digest.
    python3 - "$FTP_BASE/root/pub" <<'PY'
import sys
folder = sys.argv[1]
for name, size in (("patch20000.bin", 20000), ("patch1m.bin", 1 << 20), ("small.bin", 100)):
    with open(f"{folder}/{name}", "wb") as f:
        f.write(bytes(i % 251 for i in range(size)))
PY
    # The stand-in update program built beside the main window's tests.
    local marker="$BUILD/client/windows/patch_marker.exe"
    [ ! -f "$marker" ] || cp "$marker" "$FTP_BASE/root/pub/patchmarker.exe"
    chmod -R a+rX "$FTP_BASE/root"
    printf 'Kiv test FTP server\nanonymous only\n' >"$FTP_BASE/banner"
    cat >"$FTP_BASE/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
no_anon_password=NO
local_enable=NO
write_enable=NO
anon_root=$FTP_BASE/root
secure_chroot_dir=$FTP_BASE/empty
banner_file=$FTP_BASE/banner
pasv_enable=YES
pasv_address=127.0.0.1
port_enable=NO
connect_from_port_20=NO
seccomp_sandbox=NO
xferlog_enable=NO
vsftpd_log_file=$FTP_BASE/vsftpd.log
dual_log_enable=YES
max_per_ip=50
CONF
    /usr/sbin/vsftpd "$FTP_BASE/vsftpd.conf" >"$FTP_BASE/start.log" 2>&1 &
    echo $! >"$FTP_BASE/vsftpd.pid"
    if wait_test_port "$port"; then
      KIV_TEST_FTP="127.0.0.1:$port"
      log "FTP server on $KIV_TEST_FTP ($FTP_BASE)"
      return 0
    fi
    KIV_TEST_FTP_ERROR="vsftpd did not start, see $FTP_BASE/start.log"
  fi
  log "FTP server UNAVAILABLE: $KIV_TEST_FTP_ERROR"
  return 0
}

stop_test_ftp() {
  local pidfile="${FTP_BASE:-$BUILD/ftp}/vsftpd.pid"
  [ -f "$pidfile" ] || return 0
  local pid
  pid="$(cat "$pidfile" 2>/dev/null)"
  # Only the server this script started, by its recorded id.
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -f "$pidfile"
}
