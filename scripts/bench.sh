#!/usr/bin/env bash
# Builds one benchmark (Release, into build/) and runs it; the arguments
# after its name go to the program.
#   scripts/bench.sh bench_scope|bench_files [ARGS...]
# It prints figures and checks nothing; CTest does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
shift
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
if ! log=$(cmake --build "$build_dir" -j"$(nproc)" --target "$target" 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi
exec "$build_dir/bench/$target" "$@"
