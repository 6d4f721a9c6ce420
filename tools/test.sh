#!/usr/bin/env bash
# Set-up, release build and every test. Pass "asan" to build and test under the sanitizers instead.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
bash tools/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
