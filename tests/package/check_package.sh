#!/usr/bin/env bash
# The portable archive as a user gets it: build it, unpack it into an empty folder, check what it
# holds and what it needs from the system, then run the desktop journey against the unpacked
# program. A .tar.gz is the Linux folder: every library resolves, and Qt, ICU and the platform
# plugin come from the folder itself. A .zip is the Windows folder: korvath.exe imports only
# Windows' own DLLs and the journey runs under wine.
# Usage: check_package.sh BUILD_DIR ARCHIVE_NAME JOURNEY_SCRIPT X11_CLOSE EXAMPLES_DIR EXPECTED_DIR
set -euo pipefail

build=$1
archive=$2
journey=$3
x11_close=$4
examples=$5
expected=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-package-XXXXXX")
failed=0
# A failed run's folder stays, with the journey's screenshots.
trap '[ "$failed" = 1 ] || rm -rf "$work"' EXIT

fail() {
    failed=1
    echo "FAIL: $*" >&2
    exit 1
}

# --- build the archive (or take the one of a release: KORVATH_PACKAGE_FROM=its dist folder),
# unpack it into an empty folder
if [ -n "${KORVATH_PACKAGE_FROM:-}" ]; then
    from=$KORVATH_PACKAGE_FROM
else
    from=$build
    cmake --build "$build" --target korvath_archive >"$work/package.log" 2>&1 ||
        { cat "$work/package.log" >&2; fail "the korvath_archive target failed"; }
fi
[ -f "$from/$archive" ] || fail "no $archive in $from"
echo "package: $from/$archive, $(stat -c %s "$from/$archive") bytes"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$from/$archive")
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ "$(echo "$folder" | wc -l)" = 1 ] || fail "the archive does not hold exactly one folder"

for f in CZYTAJ.txt LICENSE THIRD-PARTY-NOTICES.txt przyklady/MCdb.csv przyklady/T1-PSTN.xml \
    translations/qtbase_pl.qm; do
    [ -f "$folder/$f" ] || fail "the folder has no $f"
done
cmp -s "$folder/przyklady/MCdb.csv" "$examples/MCdb.csv" || fail "przyklady/MCdb.csv differs"
[ "$(head -c 3 "$folder/CZYTAJ.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
    fail "CZYTAJ.txt does not begin with the UTF-8 byte-order mark"

if [[ $archive == *.zip ]]; then
    [ -f "$folder/korvath.exe" ] || fail "the folder has no korvath.exe"
    # Windows' own DLLs only (packaging/windows_dlls.txt): none from Qt, the C++ runtime or the
    # thread library, none shipped beside the program.
    imports=$(x86_64-w64-mingw32-objdump -p "$folder/korvath.exe" | sed -n 's/^\s*DLL Name: //p')
    [ -n "$imports" ] || fail "no imports read from korvath.exe"
    if grep -vixEf <(grep -v '^#' "$(dirname "$0")/../../packaging/windows_dlls.txt") <<<"$imports"; then
        fail "korvath.exe needs the DLLs above, which are not Windows' own"
    fi
    [ -z "$(find "$folder" -iname '*.dll')" ] || fail "DLLs in the folder"

    E2E_WINE=1 E2E_ONE_JOURNEY=1 bash "$journey" "$folder" "$x11_close" "$examples" "$expected" ||
        fail "the desktop journey under wine failed"
    echo "package: 1 passed, 0 failed"
    exit 0
fi

# --- Linux
for f in korvath qt.conf fonts/tahoma.ttf fonts/tahomabd.ttf plugins/platforms/libqxcb.so; do
    [ -f "$folder/$f" ] || fail "the folder has no $f"
done

# --- every ELF file resolves every library, the bundled ones inside the folder
bundled='libQt6|libicu|libxkbcommon|libxcb-(icccm|image|keysyms|render-util|render|shape|util|xkb)\.|lib(ICE|SM)\.|libdouble-conversion|libpcre2-16|libb2|libmd4c'
checked=0
while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q 'ELF' || continue
    checked=$((checked + 1))
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [[ $runpath == '$ORIGIN'* ]] || fail "${file#"$folder/"}: run path [$runpath], not relative to itself"
    libs=$(ldd "$file") || fail "ldd failed on ${file#"$folder/"}"
    if grep -q "not found" <<<"$libs"; then
        fail "${file#"$folder/"}: $(grep "not found" <<<"$libs" | tr -s ' \t' ' ')"
    fi
    while read -r name _ path _; do
        [[ $name =~ ^($bundled) ]] || continue
        [[ $(realpath "$path") == "$folder"/* ]] || fail "${file#"$folder/"}: $name from $path"
    done <<<"$libs"
done < <(find "$folder" -type f -print0)
[ "$checked" -ge 10 ] || fail "only $checked ELF files in the folder"
echo "package: $checked ELF files, every library resolved, the bundled ones from the folder"

# --- the desktop journey against the unpacked program; its memory map shows where Qt came from
mkdir "$work/journey"
TMPDIR="$work/journey" E2E_MAPS="$work/maps" bash "$journey" "$folder" "$x11_close" "$examples" \
    "$expected" || fail "the desktop journey failed (its folder: $work/journey)"
mapped=$(awk '{print $6}' "$work/maps" | sort -u)
for wanted in /plugins/platforms/libqxcb.so /lib/libQt6Widgets.so /translations/qtbase_pl.qm; do
    grep -q "^$work/journey/.*$wanted" <<<"$mapped" || fail "the running program did not map its own $wanted"
done
if outside=$(grep -E "/($bundled)[^/]*$" <<<"$mapped" | grep -v "^$work/"); then
    fail "the running program mapped from outside its folder: $outside"
fi
echo "package: 1 passed, 0 failed"
