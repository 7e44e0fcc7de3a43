#!/usr/bin/env bash
# Starts the built program in demo/ against the simulated drive: drivesim
# serves the demo series on demo/ttySIM0 (the port the settings dialog
# selects), and the simulated CAN adapter library is on the library path for
# AutoCAN.  The simulated drive stops when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/${BUILD_DIR:-build}
cd demo

"$build/sim/drivesim" --catalogue KT100.cfg --link ttySIM0 --monitor 7 --baud 19200 --pace &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do
    [[ -e ttySIM0 ]] && break
    kill -0 "$sim_pid" 2>/dev/null || { echo "the simulated drive did not start" >&2; exit 1; }
    sleep 0.1
done

LD_LIBRARY_PATH="$build/canlib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$build/app/ktsmart" "$@"
