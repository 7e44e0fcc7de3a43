#!/usr/bin/env bash
# Configures and builds into build/ (Release unless BUILD_TYPE says otherwise).
#   scripts/build.sh              everything: the program, tools, tests, benchmarks
#   scripts/build.sh TARGET...    only those targets and what they need
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
build_type=${BUILD_TYPE:-Release}
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
# A build of a few targets sets the folder up again only when it must: a new
# folder, another build type, or a build file changed since the folder was set
# up (a new target is unknown until then).  A whole build always does, so it
# finds what scripts/setup.sh has just installed.
generated=$(ls "$build_dir/Makefile" "$build_dir/build.ninja" 2>/dev/null | head -n 1 || true)
if ((${#targets[@]} == 0)) || [[ -z "$generated" ]] \
    || ! grep -qx "CMAKE_BUILD_TYPE:STRING=$build_type" "$build_dir/CMakeCache.txt" \
    || [[ -n "$(find . -path './build*' -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) \
        -newer "$generated" -print -quit)" ]]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
