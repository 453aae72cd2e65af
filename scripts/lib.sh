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
  xvfb xauth imagemagick fonts-wine fonts-liberation curl sqlite3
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
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

configure_and_build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    log "configuring in $BUILD"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null
  fi
  log "building"
  cmake --build "$BUILD" -j "$(nproc)" "$@"
}

# prepare_prefix DIR GRAPHICS: a private prefix made once; GRAPHICS is the
# Wine display driver ("null" for headless runs, "x11" for GUI tests).
prepare_prefix() {
  local dir="$1" graphics="$2"
  export WINEPREFIX="$dir"
  if [ ! -f "$dir/.kiv-ready" ]; then
    log "making Wine prefix $dir"
    rm -rf "$dir"
    mkdir -p "$dir"
    DISPLAY= wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f >/dev/null 2>&1
    wineserver -w
    touch "$dir/.kiv-ready"
  fi
}

# One persistent wineserver for the run. Wine's own services start here with
# no terminal attached, so test programs that exit are not held open by them.
start_wineserver() {
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
stop_wineserver() { WINEPREFIX="$1" wineserver -k 2>/dev/null || true; }

source "$ROOT/scripts/pgcluster.sh"

# A fresh folder for the SQLite databases that tests make.
prepare_sqlite_dir() {
  export KIV_TEST_SQLITE_DIR="$BUILD/dbtest"
  rm -rf "$KIV_TEST_SQLITE_DIR"
  mkdir -p "$KIV_TEST_SQLITE_DIR"
}
