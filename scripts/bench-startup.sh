#!/usr/bin/env bash
# Builds the program and the start-up benchmark (Release, into build/) and
# starts the program 10 times on the offscreen platform, printing the time
# from process start to the settings dialog shown, minimum and median:
#   scripts/bench-startup.sh [--runs N]
# It prints figures and checks nothing; CTest does not run it.  Run it on a
# machine at rest.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
if ! log=$(cmake --build "$build_dir" -j"$(nproc)" --target bench_startup ktsmart 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi
exec "$build_dir/bench/bench_startup" "$@"
