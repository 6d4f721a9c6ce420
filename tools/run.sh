#!/usr/bin/env bash
# Set-up, release build, sample inputs beside the executable (never over a user's own files), start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release
cmake --build --preset release --target korvath
bin=build/release/src/app
for f in MCdb.csv T1-PSTN.xml; do
    [ -e "$bin/$f" ] || cp "examples/$f" "$bin/$f"
done
exec "$bin/korvath"
