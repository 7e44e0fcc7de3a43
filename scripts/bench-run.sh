#!/usr/bin/env bash
# How long scripts/run.sh takes on an up-to-date build until the program
# shows its window: builds once (not timed), then starts run.sh N times on
# the offscreen platform and prints, per start, the seconds from the command
# to the run log's "Start-up done, settings dialog shown", then the minimum
# and median.  Each program is ended as soon as it has shown its window.
#   scripts/bench-run.sh [--runs N]
# It prints figures and checks nothing; CTest does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
if [[ "${1:-}" == "--runs" ]]; then
    runs=$2
fi
export QT_QPA_PLATFORM=offscreen
log=demo/SysRecord.txt
scripts/setup.sh
scripts/build.sh demo >/dev/null

times=()
printf '%-4s %8s\n' run seconds
for ((run = 1; run <= runs; ++run)); do
    from=$(stat -c %s "$log" 2>/dev/null || echo 0)
    started=$(date +%s%N)
    scripts/run.sh >/dev/null 2>&1 &
    script=$!
    shown=
    for _ in $(seq 600); do
        if tail -c +"$((from + 1))" "$log" 2>/dev/null | grep -q "Start-up done, settings dialog shown"; then
            shown=$(date +%s%N)
            break
        fi
        sleep 0.01
    done
    # run.sh went on as demo.sh, whose child is the program; ending it ends
    # the simulated drive too.
    program=$(pgrep -P "$script" -x ktsmart || true)
    [[ -n "$program" ]] && kill "$program"
    wait "$script" 2>/dev/null || true
    if [[ -z "$shown" ]]; then
        echo "run $run: the program did not show its window within 6 s" >&2
        exit 1
    fi
    seconds=$(awk -v a="$started" -v b="$shown" 'BEGIN { printf "%.2f", (b - a) / 1e9 }')
    times+=("$seconds")
    printf '%-4s %8s\n' "$run" "$seconds"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "min %.2f s, median %.2f s\n", v[1], v[int((NR + 1) / 2)] }'
