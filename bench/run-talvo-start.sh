#!/usr/bin/env bash
# Talvo start-up benchmark, run by hand: process start to signed in with 0
# and 1,000 contacts against Hubrin on SQLite, against a floor measured in
# the same run. Figures go to standard output.
source "$(dirname "$0")/../scripts/lib.sh"

install_packages
configure_and_build

PREFIX="$BUILD/wine/bench-talvo"
prepare_prefix "$PREFIX" null
trap 'stop_wineserver "$PREFIX"' EXIT
start_wineserver
prepare_sqlite_dir
echo "machine: $(nproc) cores, $(wine --version 2>/dev/null), $(uname -sr)"
wine "$BUILD/client/tests/talvo_start_bench.exe"
