#!/usr/bin/env bash
# Builds the parameter window benchmark (Release, into build/) and runs it on
# a generated catalogue of 100 groups of 99 parameters against drivesim on a
# paced line.  Options go to the program:
#   scripts/bench-params.sh [--baud N] [--groups N] [--per-group N] [--help]
# It prints figures and checks nothing; CTest does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
if ! log=$(cmake --build "$build_dir" -j2 --target bench_params 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$build_dir/bench/bench_params" "$@"
