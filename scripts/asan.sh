#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang) and runs it.  Fails on any report.
#   scripts/asan.sh            builds into build-asan/ (ASAN_BUILD_DIR)
# Every process writes its reports to build-asan/asan-logs/, the programs the
# tests start (drivesim) included, so a report in a child fails the run too.
# Leaks that Qt's offscreen platform plugin leaves at exit are suppressed by
# scripts/lsan.supp, which names only Qt frames.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${ASAN_BUILD_DIR:-$root/build-asan}")

# The icons are rendered into the build directory: demo/qrc belongs to the
# Release build.  The icon renderer runs during the build, where its exit is
# no test of ours.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DKT_SANITIZE_ADDRESS=ON -DKT_ICON_DIR="$build_dir/rendered-icons" >/dev/null
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build_dir" -j"$(nproc)"

log_dir=$build_dir/asan-logs
rm -rf "$log_dir"
mkdir -p "$log_dir"
# Full stacks for every allocation: the fast unwinder stops in system
# libraries without frame pointers (fontconfig) before it reaches the Qt
# frames that the suppressions name.
export ASAN_OPTIONS="detect_leaks=1 halt_on_error=1 detect_stack_use_after_return=1 fast_unwind_on_malloc=0 log_path=$log_dir/asan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 log_path=$log_dir/ubsan"
status=0
# One test at a time: several sanitized processes at once (each test starts
# drivesim as well) slow each other past the tests' time limits on two cores.
(cd "$build_dir" && ctest --output-on-failure) || status=$?

shopt -s nullglob
reports=("$log_dir"/asan.* "$log_dir"/ubsan.*)
if ((${#reports[@]} > 0)); then
    cat "${reports[@]}" >&2
    echo "asan: ${#reports[@]} process(es) with sanitizer reports, see $log_dir" >&2
    status=1
fi
exit "$status"
