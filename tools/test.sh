#!/usr/bin/env bash
# Set-up, release build and every test. Pass "asan" to build and test under the sanitizers instead,
# or "windows" to cross-build korvath.exe and run its tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
if [ "$preset" = windows ]; then
    bash tools/setup.sh windows
    bash tools/windows/build_qt_kit.sh
    bash tools/windows/wine_prefix.sh build/windows/wine
else
    bash tools/setup.sh
fi
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
