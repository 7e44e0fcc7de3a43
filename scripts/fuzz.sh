#!/usr/bin/env bash
# Fuzzes the Modbus reply handling with libFuzzer, ASan and UBSan.
#   scripts/fuzz.sh [SECONDS]   default 600; scripts/test.sh runs a short one
# Builds into build-fuzz/ with clang; new inputs collect in build-fuzz/corpus/
# beside the seeds in tests/fuzz/seeds/.  A finding stops the run and fails
# the script; the input that caused it is kept in build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build_dir=$(realpath -m "${FUZZ_BUILD_DIR:-$root/build-fuzz}")
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DKT_FUZZ=ON -DKT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target fuzz_modbusreply
mkdir -p "$build_dir/corpus" "$build_dir/run"
# The link's run log lands in the working directory.
cd "$build_dir/run"
"$build_dir/tests/fuzz/fuzz_modbusreply" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
    -artifact_prefix="$build_dir/" "$build_dir/corpus" "$root/tests/fuzz/seeds"
