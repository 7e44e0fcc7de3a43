#!/usr/bin/env bash
# Builds the program and the simulated drive (Release, into build/) and
# measures what the program takes of a core while it idles, connected to the
# simulated drive, in three states: the main window alone; the parameter
# window open after an upload; the scope window open and stopped as well.
# Each state is reached in a fresh program started offscreen in a copy of
# demo/ (the hidden option --bench-idle presses OK and walks there), left to
# settle, then measured over the given time from the program's user and
# system time in /proc/PID/stat:
#   scripts/bench-idle.sh [--seconds S] [--settle S]
# It prints figures and checks nothing; CTest does not run it.  Run it on a
# machine at rest.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=30
settle=3
while [[ $# -gt 0 ]]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds S] [--settle S]" >&2; exit 2 ;;
    esac
done
build=$PWD/${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
if ! log=$(cmake --build "$build" -j"$(nproc)" --target ktsmart drivesim 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi

work=$(mktemp -d)
sim_pid=
app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cp -r demo/. "$work"/
cd "$work"

# The drive answers at the line's real speed, as in scripts/demo.sh.
"$build/sim/drivesim" --catalogue KT100.cfg --link ttySIM0 --monitor 7 --baud 19200 --pace >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
    [[ -e ttySIM0 ]] && break
    kill -0 "$sim_pid" 2>/dev/null || { echo "the simulated drive did not start" >&2; exit 1; }
    sleep 0.1
done

ticks=$(getconf CLK_TCK)
# utime + stime of the whole process (every thread), in clock ticks.
cpu_ticks() {
    # The name in parentheses may hold spaces: count the fields after it.
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    echo $((f[11] + f[12]))
}

printf 'Idle over %s s (after %s s to settle), %% of one core:\n' "$seconds" "$settle"
for state in main parameters scope; do
    coproc APP { QT_QPA_PLATFORM=offscreen exec "$build/app/ktsmart" --bench-idle "$state" . 2>/dev/null; }
    app_pid=$APP_PID
    line=
    if ! read -r -t 120 line <&"${APP[0]}" || [[ $line != "ready $state" ]]; then
        echo "$state: the program did not reach the state (${line:-no answer})" >&2
        exit 1
    fi
    sleep "$settle"
    before=$(cpu_ticks "$app_pid")
    start=$(date +%s.%N)
    sleep "$seconds"
    after=$(cpu_ticks "$app_pid")
    end=$(date +%s.%N)
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    awk -v s="$state" -v t=$((after - before)) -v hz="$ticks" -v a="$start" -v b="$end" \
        'BEGIN { printf "  %-11s %5.2f %%  (%d ticks of 1/%d s in %.1f s)\n", s, 100 * t / hz / (b - a), t, hz, b - a }'
done
