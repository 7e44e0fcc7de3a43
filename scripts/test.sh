#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then the tests of the
# threads' shared core under ThreadSanitizer and a short run of every fuzz
# target (FUZZ_SECONDS each; scripts/fuzz.sh runs longer ones).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
scripts/tsan.sh
scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
