#!/usr/bin/env bash
# Pictures of the parameter window, its edit dialogs, the compare window and
# the verify report, in English and in Chinese, against the simulated drive.
#   scripts/para-screenshots.sh [DIR]   (default: screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-screenshots}")
build=${BUILD_DIR:-build}
scripts/setup.sh --screenshot
cmake --build "$build" -j2 --target paratour drivesim translations >/dev/null
for lang in en zh_CN; do
    QT_QPA_PLATFORM=offscreen "$build/tests/paratour" "$out/$lang" "$lang"
done
