#!/usr/bin/env bash
# Builds the tests of the shared core (serial worker, dispatcher, scope queue, KeyBus
# listener, CAN link, the links' transaction slot, message service, run log,
# catalogue loading on a thread of its own, the monitor's capture ring) with
# ThreadSanitizer and runs them.  Fails on any report that scripts/tsan.supp
# does not suppress.
#   scripts/tsan.sh            builds into build-tsan/ (TSAN_BUILD_DIR)
#   TSAN_NO_ASLR=1 scripts/tsan.sh   runs the tests without address
#                              randomisation even where it is not needed
# Every process writes its reports to build-tsan/tsan-logs/, the programs the
# tests start (drivesim) included, so a report in a child fails the run too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${TSAN_BUILD_DIR:-$root/build-tsan}")
tests=(tst_comthread tst_scope tst_keybus tst_canlink tst_comdis tst_transactionslot tst_notice tst_runlog tst_catalogueload tst_framelog)

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DKT_SANITIZE_THREAD=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${tests[@]}"

log_dir=$build_dir/tsan-logs
rm -rf "$log_dir"
mkdir -p "$log_dir"
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp log_path=$log_dir/report"
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
# clang 14's runtime cannot place its shadow memory when the kernel
# randomises mappings with more than 28 bits (the default of newer kernels);
# the tests then run without address randomisation.
launcher=()
if (($(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0) > 28)) || [[ -n ${TSAN_NO_ASLR:-} ]]; then
    launcher=(setarch "$(uname -m)" -R)
fi
status=0
(cd "$build_dir" && "${launcher[@]}" ctest --output-on-failure -R "$pattern") || status=$?

shopt -s nullglob
reports=("$log_dir"/report.*)
if ((${#reports[@]} > 0)); then
    cat "${reports[@]}" >&2
    echo "tsan: ${#reports[@]} process(es) with ThreadSanitizer reports, see $log_dir" >&2
    status=1
fi
exit "$status"
