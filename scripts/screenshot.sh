#!/usr/bin/env bash
# Starts the program in demo/ on a virtual display and saves a PNG of the screen.
#   scripts/screenshot.sh [out.png] [seconds to wait]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-screenshot.png}")
wait_s=${2:-3}
scripts/setup.sh --screenshot
[[ -x build/app/ktsmart ]] || scripts/build.sh

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
xvfb_pid=$!
trap 'kill $app_pid $xvfb_pid 2>/dev/null || true' EXIT
sleep 1
(cd demo && DISPLAY=$display exec ../build/app/ktsmart) &
app_pid=$!
sleep "$wait_s"
DISPLAY=$display import -window root "$out"
echo "saved $out"
