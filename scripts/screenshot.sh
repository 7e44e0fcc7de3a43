#!/usr/bin/env bash
# Starts the program as scripts/run.sh does (demo/, simulated drive) on a
# virtual X display and saves a PNG of the screen once the main window is up.
#   scripts/screenshot.sh [out.png] [extra seconds to wait]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-screenshot.png}")
extra_s=${2:-1}
scripts/setup.sh --screenshot
scripts/build.sh

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
xvfb_pid=$!
cleanup() {
    kill -TERM -- -"$demo_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
}
sleep 1
DISPLAY=$display setsid scripts/demo.sh &
demo_pid=$!
trap cleanup EXIT
for _ in $(seq 100); do
    DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q '"Kt Smart"' && break
    sleep 0.2
done
sleep "$extra_s"
DISPLAY=$display import -window root "$out"
echo "saved $out"
