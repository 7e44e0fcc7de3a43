#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd demo
exec ../build/app/ktsmart "$@"
