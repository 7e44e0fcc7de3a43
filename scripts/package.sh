#!/usr/bin/env bash
# Builds the Debian package of the program into build/ (cpack), from a
# Release build, and prints its name and dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/setup.sh
BUILD_TYPE=Release scripts/build.sh
(cd "$build_dir" && cpack -G DEB)
deb=$(ls -t "$build_dir"/ktsmart_*.deb | head -n1)
echo "$deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
