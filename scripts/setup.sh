#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, if any are missing.
#   scripts/setup.sh          what the program needs to build and run
#   scripts/setup.sh --tests  also what the tests need
# Safe to run again: it installs only what is missing.
set -euo pipefail

# qttools5-dev-tools and qttools5-dev: lupdate/lrelease and their CMake
# support, for the translations.  libqt5serialbus5-dev and its plugins: the
# CAN adapters Qt speaks (SocketCAN, PEAK, TinyCAN, PassThru, the virtual bus).
packages=(build-essential cmake pkg-config qtbase5-dev libqt5svg5-dev libqwt-qt5-dev qttools5-dev qttools5-dev-tools
          libqt5serialbus5-dev libqt5serialbus5-plugins)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(libmodbus-dev xvfb xauth clang libclang-rt-dev poppler-utils)
fi
if [[ "${1:-}" == "--screenshot" ]]; then
    # A Chinese font and the toolkit's own translations, for the windows in Chinese.
    packages+=(xvfb xauth x11-utils imagemagick fonts-wqy-microhei qttranslations5-l10n)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
