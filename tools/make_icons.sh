#!/usr/bin/env bash
# Renders the program's icon from its drawing into the PNG sizes the program carries.
set -euo pipefail
cd "$(dirname "$0")/../src/app/icons"
for size in 24 32 48 128 256; do
    rsvg-convert -w "$size" -h "$size" telefon.svg -o "telefon_$size.png"
done
