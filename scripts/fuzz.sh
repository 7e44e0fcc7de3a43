#!/usr/bin/env bash
# Fuzzes every parser of outside input with libFuzzer, ASan and UBSan: each
# target built from tests/fuzz/ runs for the given time, one after another.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   default 600 s each, all targets;
#                                           scripts/test.sh runs short ones
# Builds into build-fuzz/ (FUZZ_BUILD_DIR) with clang.  Each target starts
# from its seeds in tests/fuzz/seeds/<target>/ and keeps what it finds in
# build-fuzz/corpus/<target>/.  A finding fails the script; the input that
# caused it is kept in build-fuzz/ and the target's output in
# build-fuzz/logs/<target>.log.  A line per target sums up executions and
# coverage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
build_dir=$(realpath -m "${FUZZ_BUILD_DIR:-$root/build-fuzz}")
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DKT_FUZZ=ON -DKT_BUILD_TESTS=OFF >/dev/null
if (($# > 0)); then
    targets=("$@")
else
    mapfile -t targets < <(grep -v '^$' "$build_dir/fuzz-targets.txt")
fi
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

mkdir -p "$build_dir/logs" "$build_dir/run"
status=0
for target in "${targets[@]}"; do
    corpus=$build_dir/corpus/$target
    seeds=$root/tests/fuzz/seeds/$target
    mkdir -p "$corpus" "$build_dir/run/$target"
    [[ -d $seeds ]] || seeds=
    log=$build_dir/logs/$target.log
    echo "fuzz: $target for ${seconds}s"
    # The targets' run logs land in the working directory.
    if ! (cd "$build_dir/run/$target" &&
        "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$build_dir/$target-" "$corpus" ${seeds:+"$seeds"}) >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "fuzz: $target FAILED, see $log" >&2
        status=1
        continue
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")
    echo "fuzz: $target ok: ${runs:-?} executions, coverage ${cov:-?} edges, ${ft:-?} features, corpus ${corp:-?}"
done
exit "$status"
