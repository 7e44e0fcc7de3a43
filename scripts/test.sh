#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the CTest suite, the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, the
# threads' shared core under ThreadSanitizer, and a short run of every fuzz
# target (FUZZ_SECONDS each, default 20; scripts/fuzz.sh runs longer ones).
# Prints how long each step took and the whole.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
trap 'echo "test.sh: finished after $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s (status $?)"' EXIT

step() {
    local name=$1 at=$SECONDS
    shift
    "$@"
    echo "test.sh: $name took $((SECONDS - at)) s"
}

step setup scripts/setup.sh --tests
step build scripts/build.sh
step ctest bash -c 'cd build && ctest --output-on-failure -j"$(nproc)"'
step asan scripts/asan.sh
step tsan scripts/tsan.sh
step fuzz scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
