#!/usr/bin/env bash
# Prepares a wine prefix for the Windows tests once: a fresh Windows folder tree, and wine's own
# fonts (Tahoma among them) where Windows keeps fonts, since wine does not find them otherwise.
set -euo pipefail
prefix="$(realpath -m "${1:?usage: wine_prefix.sh PREFIX}")"

# The locales the tests run wine in, built into the prefix's folder (LOCPATH, set by the windows
# test preset) rather than into the system. Wine takes the Windows locale from the name in LC_ALL
# even when the system lacks that locale, but its file names from the C library's character
# set: without the locale that is ASCII, and a folder named in any other letters cannot be made.
make_locales() {
    local folder="$prefix-locales" name
    [ -f "$folder/stamp" ] && return 0
    rm -rf "$folder"
    mkdir -p "$folder"
    for name in pl_PL en_US hi_IN; do
        localedef -i "$name" -f UTF-8 "$folder/$name.UTF-8"
    done
    touch "$folder/stamp"
}
make_locales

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
