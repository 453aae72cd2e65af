# Shared by scripts/test and scripts/run: installs what the build needs,
# configures and builds, and prepares the private Wine prefix.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KIV_BUILD_DIR:-$ROOT/build}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64

KIV_PACKAGES=(
  cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest
  unixodbc libsqliteodbc odbc-postgresql postgresql libgcrypt-mingw-w64-dev
  xvfb xauth imagemagick fonts-wine fonts-liberation curl sqlite3 python3 dante-server
  python3-aiosmtpd dovecot-pop3d vsftpd xdotool
)

log() { printf '== %s\n' "$*" >&2; }

install_packages() {
  local missing=()
  for p in "${KIV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq -o Acquire::Retries=3
  $sudo apt-get install -y -qq -o Acquire::Retries=3 --no-install-recommends "${missing[@]}" >/dev/null
}

configure_and_build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    log "configuring in $BUILD"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null
  fi
  log "building"
  # KIV_BUILD_JOBS: fewer jobs where several builds share the machine.
  cmake --build "$BUILD" -j "${KIV_BUILD_JOBS:-$(nproc)}" "$@"
}

# prepare_prefix DIR GRAPHICS: a private prefix made once; GRAPHICS is the
# Wine display driver ("null" for headless runs, "x11" for GUI tests, which
# also get a virtual desktop so that window frames and the tray are drawn).
# Wine's own fonts (fonts-wine: "MS Sans Serif", Marlett for the caption
# buttons, ...) go into the prefix's Fonts folder, and "Arial" resolves to
# Liberation Sans. A program that crashes ends at once: Wine's debugger would
# hold the test's output pipe until the test's time-out.
KIV_PREFIX_VERSION=5
prepare_prefix() {
  local dir="$1" graphics="$2" try
  export WINEPREFIX="$dir"
  [ "$(cat "$dir/.kiv-ready" 2>/dev/null)" != "$graphics $KIV_PREFIX_VERSION" ] || return 0
  # A first start on a fresh machine has now and then failed once: a
  # second try, with whatever wineserver it left stopped, starts clean.
  for try in 1 2 3; do
    log "making Wine prefix $dir"
    make_prefix "$dir" "$graphics" && return 0
    log "making the Wine prefix failed (try $try); the end of $dir.log:"
    tail -n 40 "$dir.log" | sed 's/^/== | /' >&2
    wineserver -k 2>/dev/null || true
    sleep 2
  done
  return 1
}

make_prefix() {
  local dir="$1" graphics="$2"
  rm -rf "$dir"
  mkdir -p "$dir"
  # Wine's messages here are expected (no X display; no wine32 on a machine
  # without i386): they go to a log that is shown only if making fails, with
  # Wine's own error lines, which the tests' setting hides.
  { DISPLAY= WINEDEBUG=fixme-all wineboot -i &&
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f &&
    cp /usr/share/wine/fonts/* "$dir/drive_c/windows/Fonts/" &&
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d "Liberation Sans" /f &&
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d "cmd /c exit" /f &&
    if [ "$graphics" = x11 ]; then
      wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f &&
      wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
    fi &&
    wineserver -w; } >"$dir.log" 2>&1 || return 1
  [ -f "$dir/system.reg" ] || { echo "no system.reg after wineboot" >>"$dir.log"; return 1; }
  echo "$graphics $KIV_PREFIX_VERSION" > "$dir/.kiv-ready"
}

# start_xvfb: a private X display for the GUI tests of this run, exported as
# KIV_GUI_DISPLAY; stop_xvfb ends it.
start_xvfb() {
  local fdfile
  fdfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  KIV_XVFB_PID=$!
  local i
  for i in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.1
  done
  export KIV_GUI_DISPLAY=":$(cat "$fdfile")"
  rm -f "$fdfile"
  [ "$KIV_GUI_DISPLAY" != ":" ] || { log "Xvfb did not start"; return 1; }
}
stop_xvfb() { [ -z "${KIV_XVFB_PID:-}" ] || kill "$KIV_XVFB_PID" 2>/dev/null || true; }

# One persistent wineserver for the run. Wine's own services start here with
# no terminal attached, so test programs that exit are not held open by them.
start_wineserver() {
  wineserver -p 2>/dev/null || true  # one left running for this prefix serves as well
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
stop_wineserver() { WINEPREFIX="$1" wineserver -k 2>/dev/null || true; }

# The newest process of a program running in the given prefix, by name.
find_process() {
  local name="$1" prefix="$2" pid found=""
  for pid in $(pgrep -f "$name" 2>/dev/null); do
    # Quiet first: a process gone meanwhile has no environ to read.
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$prefix"; then
      found="$pid"
    fi
  done
  [ -n "$found" ] && echo "$found"
}

# Hubrin's main thread and its prefix's wineserver on one CPU, the last one
# this script may use: every datagram costs a few round trips between the
# two, which on one CPU are hand-overs instead of cross-CPU wake-ups. Only
# the main thread (under Wine the process's first thread, whose id is the
# process id) is placed, after start-up: the database, digest and web
# threads were made before and keep every CPU. Prints the CPU used.
place_server_cpu() {
  local pid="$1" prefix="$2" cpu wineserver_pid
  command -v taskset >/dev/null 2>&1 || return 0
  cpu="$(taskset -pc $$ 2>/dev/null | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')"
  [ -n "$cpu" ] && [ "$(nproc)" -gt 1 ] || return 0
  wineserver_pid="$(find_process wineserver "$prefix")" || return 0
  taskset -pc "$cpu" "$wineserver_pid" >/dev/null 2>&1 || return 0
  taskset -pc "$cpu" "$pid" >/dev/null 2>&1 || return 0
  # On a CPU shared with other work (builds) the pair got only its share of
  # it; where allowed, the two are raised (KIV_SERVER_NICE, 0 leaves them).
  renice -n "${KIV_SERVER_NICE:--10}" -p "$wineserver_pid" "$pid" >/dev/null 2>&1 || true
  echo "$cpu"
}

# free_test_port OFFSET: a port of 127.0.0.1 for a test server of this
# build folder, from 40000 + OFFSET on, that nothing holds. A port still held
# by any socket (a listener, or a connection that used it as its own and
# waits in TIME-WAIT) cannot be bound.
free_test_port() {
  local port=$((40000 + ($(printf '%s' "$BUILD" | cksum | cut -d' ' -f1) + $1) % 10000))
  local tries=0
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null \
    || { command -v ss >/dev/null && [ -n "$(ss -Htan "sport = :$port" 2>/dev/null)" ]; }; do
    port=$((port + 1))
    tries=$((tries + 1))
    [ $tries -lt 100 ] || return 1
  done
  printf '%s' "$port"
}

# wait_test_port PORT: whether a server listens there within five seconds.
wait_test_port() {
  local i
  for i in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

source "$ROOT/scripts/pgcluster.sh"
source "$ROOT/scripts/socks.sh"
source "$ROOT/scripts/pop3.sh"
source "$ROOT/scripts/ftp.sh"

# A mail server for the mail tests (scripts/mail-sink.py, aiosmtpd) on a
# free port of 127.0.0.1, each message a file in $BUILD/mail; exported as
# KIV_TEST_SMTP_PORT and KIV_TEST_MAIL_DIR (the folder as Wine sees it).
start_test_smtp() {
  local dir="$BUILD/mail" portfile="$BUILD/mail.port" i
  rm -rf "$dir" "$portfile"
  /usr/bin/python3 "$ROOT/scripts/mail-sink.py" "$dir" "$portfile" >"$BUILD/mail.log" 2>&1 &
  KIV_SMTP_PID=$!
  for i in $(seq 100); do
    [ -s "$portfile" ] && break
    sleep 0.1
  done
  if [ -s "$portfile" ]; then
    export KIV_TEST_SMTP_PORT="$(cat "$portfile")"
    export KIV_TEST_MAIL_DIR="Z:${dir//\//\\}"
  else
    log "the test mail server did not start, see $BUILD/mail.log"
  fi
}
stop_test_smtp() { [ -z "${KIV_SMTP_PID:-}" ] || kill "$KIV_SMTP_PID" 2>/dev/null || true; }

# A fresh folder for the SQLite databases that tests make.
prepare_sqlite_dir() {
  export KIV_TEST_SQLITE_DIR="$BUILD/dbtest"
  rm -rf "$KIV_TEST_SQLITE_DIR"
  mkdir -p "$KIV_TEST_SQLITE_DIR"
}
