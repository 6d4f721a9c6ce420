#!/usr/bin/env bash
# Installs, only when missing, every Debian package needed to build, test and run Korvath.
set -euo pipefail

packages=(
    g++ clang cmake make pkg-config
    libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6-dev
    fonts-wine fonts-dejavu-core
    xvfb xauth xdotool x11-xkb-utils x11-utils x11-xserver-utils imagemagick librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
