#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in demo/ against
# the simulated drive.  Only what the demo runs is built: the program (with
# its icons and translations), the simulated drive and the simulated CAN
# adapter library; scripts/test.sh builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh demo
exec scripts/demo.sh "$@"
