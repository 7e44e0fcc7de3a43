#!/usr/bin/env bash
# Pictures of the scope window at work, on a virtual 1366x768 display: the
# simulated drive's monitor values over Modbus-RTU, the simulation model, the
# keypad display over KeyBus, a single triggered capture with each channel in
# its band and its printed page, and a loaded, zoomed and measured recording.
#   scripts/scope-screenshots.sh [OUTDIR]     (default: docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs}")
mkdir -p "$out"
build=${BUILD_DIR:-build}
cmake --build "$build" -j2 --target scopetour drivesim >/dev/null

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$build/tests/scopetour" "$out"
if command -v pdftoppm >/dev/null; then
    pdftoppm -png -r 60 -singlefile "$out/scope-export.pdf" "$out/scope-export-pdf"
    pdftoppm -png -r 60 -singlefile "$out/scope-print.pdf" "$out/scope-print"
fi
