#!/usr/bin/env bash
# The Windows archive as a user gets it: build it, unpack it into an empty folder, check that
# korvath.exe needs no DLL beside it (it imports only Windows' own), then run the desktop journey
# against the unpacked program under wine.
# Usage: check_package_windows.sh BUILD_DIR ARCHIVE_NAME JOURNEY_SCRIPT X11_CLOSE EXAMPLES_DIR
#        EXPECTED_DIR
set -euo pipefail

build=$1
archive=$2
journey=$3
x11_close=$4
examples=$5
expected=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-package-XXXXXX")
failed=0
trap '[ "$failed" = 1 ] || rm -rf "$work"' EXIT

fail() {
    failed=1
    echo "FAIL: $*" >&2
    exit 1
}

cmake --build "$build" --target package >"$work/package.log" 2>&1 ||
    { cat "$work/package.log" >&2; fail "the package target failed"; }
[ -f "$build/$archive" ] || fail "no $archive in $build"
echo "package: $archive, $(stat -c %s "$build/$archive") bytes"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$build/$archive")
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ "$(echo "$folder" | wc -l)" = 1 ] || fail "the archive does not hold exactly one folder"
for f in korvath.exe CZYTAJ.txt THIRD-PARTY-NOTICES.txt translations/qtbase_pl.qm \
    przyklady/MCdb.csv przyklady/T1-PSTN.xml; do
    [ -f "$folder/$f" ] || fail "the folder lacks $f"
done

# Windows' own DLLs only: none from Qt, the C++ runtime or the thread library, none shipped
# beside the program.
imports=$(x86_64-w64-mingw32-objdump -p "$folder/korvath.exe" | sed -n 's/^\s*DLL Name: //p')
[ -n "$imports" ] || fail "no imports read from korvath.exe"
if echo "$imports" | grep -Ei '^(qt|libstdc|libgcc|libwinpthread)'; then
    fail "korvath.exe needs the DLLs above"
fi
[ -z "$(find "$folder" -iname '*.dll')" ] || fail "DLLs in the folder"

E2E_WINE=1 bash "$journey" "$folder" "$x11_close" "$examples" "$expected"
