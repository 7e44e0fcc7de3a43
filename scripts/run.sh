#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in demo/ against
# the simulated drive.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec scripts/demo.sh "$@"
