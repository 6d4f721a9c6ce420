#!/usr/bin/env bash
# Prepares a wine prefix for the Windows tests once: a fresh Windows folder tree, and wine's own
# fonts (Tahoma among them) where Windows keeps fonts, since wine does not find them otherwise.
set -euo pipefail
prefix="$(realpath -m "${1:?usage: wine_prefix.sh PREFIX}")"
if [ -f "$prefix/korvath-prefix.stamp" ]; then
    exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and asking for them would wait for an answer.
export WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s)
wineboot -i
wineserver -w
cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
touch "$prefix/korvath-prefix.stamp"
echo "wine_prefix: ready in $(($(date +%s) - start)) s"
