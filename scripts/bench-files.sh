#!/usr/bin/env bash
# Builds the configuration-file benchmark (Release, into build/) and runs it:
# time and peak memory for unclosed sections, big catalogues and a refused
# 200 MB one.
# It prints figures and checks nothing; CTest does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
if ! log=$(cmake --build "$build_dir" -j"$(nproc)" --target bench_files 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi
exec "$build_dir/bench/bench_files" "$@"
