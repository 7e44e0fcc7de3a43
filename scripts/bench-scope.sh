#!/usr/bin/env bash
# Builds the scope acquisition benchmark (Release, into build/) and runs it
# against drivesim on a paced 115200 8N1 line.  Options go to the program:
#   scripts/bench-scope.sh [--seconds N] [--periods 10,20,50,100] [--capture] [--help]
# --capture runs each period also with the communication monitor capturing.
# It prints figures and checks nothing; CTest does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
if ! log=$(cmake --build "$build_dir" -j"$(nproc)" --target bench_scope 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi
exec "$build_dir/bench/bench_scope" "$@"
