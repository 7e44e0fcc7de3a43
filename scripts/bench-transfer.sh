#!/usr/bin/env bash
# Builds the parameter transfer benchmark (Release, into build/) and runs it:
# the parameter window's upload and download against drivesim --pace at
# 9600, 19200 and 115200 baud, beside a libmodbus master doing the same
# requests, with the wire-time model and the ratios.  Options go to the
# program:
#   scripts/bench-transfer.sh [--bauds 9600,19200,115200] [--format 8E1] [--runs N]
# It prints figures and checks nothing; CTest does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
if ! log=$(cmake --build "$build_dir" -j"$(nproc)" --target bench_transfer 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi
exec "$build_dir/bench/bench_transfer" "$@"
