#!/usr/bin/env bash
# Checks the hardening of the programs in release archives and prints what it checked for each
# file; fails when anything is missing.
#   korvath.exe: dynamic base with relocations, high-entropy address space, NX compatible,
#                imports from Windows' own DLLs only, and one embedded manifest (resource 1 of
#                type RT_MANIFEST) declaring Windows 10/11, long paths, per-monitor DPI awareness
#                (PerMonitorV2, with true/pm for older Windows) and asInvoker.
#   Linux:       the program is PIE, has full RELRO, a non-executable stack, the stack protector
#                and fortified libc calls; every bundled library and plugin has full RELRO and a
#                non-executable stack (see debian_partial_relro below).
# Usage: check_binaries.sh [--linux-build BUILD_FOLDER] ARCHIVE...
#        (korvath-*-Linux.tar.gz, korvath-*-win64.zip; the build folder of the Linux archive, whose
#        compile_commands.json shows how its objects were compiled)
set -euo pipefail
linux_build=
if [ "${1:-}" = --linux-build ]; then
    linux_build=$(realpath "$2")
    shift 2
fi

# Windows' own DLLs, which every Windows has.
windows_dlls=$(grep -v '^#' "$(dirname "$0")/../../packaging/windows_dlls.txt")
# Libraries that Debian links without -z now, so that their .got.plt stays writable (partial
# RELRO). They come into the folder unchanged from Debian's packages; relinking them is not ours
# to do, so they are named here and reported, and any other library without full RELRO fails.
debian_partial_relro='^lib(xkbcommon|xkbcommon-x11|xcb-icccm|xcb-image|xcb-keysyms|xcb-render-util|xcb-render|xcb-shape|xcb-util|xcb-xkb|SM|ICE|b2|gomp|pcre2-16)\.so'

failures=0
fail() {
    echo "  FAIL: $*"
    failures=$((failures + 1))
}

# The manifests that windres reads out of the program's resources, each checked for the entries
# Windows acts on; prints one line per entry and fails unless there is exactly one, complete.
check_manifest() {
    x86_64-w64-mingw32-windres -i "$1" -O rc | python3 -c '
import re, sys
import xml.etree.ElementTree as ET
rc = sys.stdin.read()
blocks = re.findall(r"^(\S+) 24 /\* RT_MANIFEST \*/\nBEGIN\n(.*?)^END", rc, re.S | re.M)
print(f"  manifests (RT_MANIFEST): {len(blocks)}, ids {[name for name, _ in blocks]}")
if len(blocks) != 1 or blocks[0][0] != "1":
    sys.exit(1)
text = "".join(re.findall(r"^\s*\"(.*)\"\s*$", blocks[0][1], re.M))
text = text.replace("\"\"", "\"").replace("\\n", "\n").replace("\\t", "\t")
root = ET.fromstring(text.encode())
found = {}
for element in root.iter():
    tag = element.tag.split("}")[-1]
    if tag == "supportedOS":
        found.setdefault("supportedOS", []).append(element.get("Id"))
    elif tag == "requestedExecutionLevel":
        found[tag] = element.get("level")
    elif tag in ("dpiAware", "dpiAwareness", "longPathAware"):
        found[tag] = (element.text or "").strip()
want = {"supportedOS": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "longPathAware": "true",
        "dpiAwareness": "PerMonitorV2", "dpiAware": "true/pm", "requestedExecutionLevel": "asInvoker"}
ok = True
for key, value in want.items():
    got = found.get(key)
    good = value in got if key == "supportedOS" and got else got == value
    print(f"  manifest {key}: {got}" + ("" if good else f" (expected {value})"))
    ok = ok and good
sys.exit(0 if ok else 1)
'
}

check_exe() {
    local exe=$1 headers imports
    echo "${exe#"$work"/*/}"
    headers=$(x86_64-w64-mingw32-objdump -p "$exe")
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        if grep -q "^\s*$flag\b" <<<"$headers"; then echo "  $flag: yes"; else fail "no $flag"; fi
    done
    if x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.reloc '; then
        echo "  relocations (.reloc): yes"
    else
        fail "no .reloc section: the image cannot be moved"
    fi
    local manifest_report
    if manifest_report=$(check_manifest "$exe"); then
        echo "$manifest_report"
    else
        echo "$manifest_report"
        fail "the manifest is missing, repeated or incomplete"
    fi
    imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
    [ -n "$imports" ] || fail "no imports read"
    while read -r dll; do
        if grep -qixE "$windows_dlls" <<<"$dll"; then
            echo "  imports $dll: Windows' own"
        else
            fail "imports $dll, which is not Windows' own"
        fi
    done <<<"$imports"
}

relro_and_stack() {
    local file=$1 program_headers dynamic
    program_headers=$(readelf -lW "$file")
    dynamic=$(readelf -dW "$file")
    if ! grep -q GNU_RELRO <<<"$program_headers"; then
        fail "no RELRO"
    elif grep -qE 'BIND_NOW|FLAGS_1.*\bNOW\b' <<<"$dynamic"; then
        echo "  RELRO: full"
    elif grep -qE "$debian_partial_relro" <<<"$(basename "$file")"; then
        echo "  RELRO: partial (as Debian builds it)"
    else
        fail "RELRO only partial (no BIND_NOW)"
    fi
    local stack
    stack=$(awk '$1 == "GNU_STACK" {print $7}' <<<"$program_headers")
    case "$stack" in
    RW) echo "  stack: not executable" ;;
    "") fail "no GNU_STACK header: the stack would be executable" ;;
    *) fail "stack flags $stack: executable" ;;
    esac
}

check_program() {
    local program=$1 symbols fortified
    echo "${program#"$work"/*/}"
    if [ "$(readelf -hW "$program" | awk '/Type:/ {print $2}')" = DYN ] &&
        readelf -dW "$program" | grep -qE 'FLAGS_1.*\bPIE\b'; then
        echo "  PIE: yes"
    else
        fail "not a position-independent executable"
    fi
    relro_and_stack "$program"
    symbols=$(readelf --dyn-syms -W "$program")
    if grep -q '__stack_chk_fail' <<<"$symbols"; then
        echo "  stack protector: yes"
    else
        fail "no stack protector (__stack_chk_fail not used)"
    fi
    # A fortified call shows in the program only where the compiler knows the destination's size
    # and cannot prove the length fits; where it proves it or knows nothing, the plain call stays.
    # So the build records are checked: every object of the program compiled with fortification.
    fortified=$(grep -oE '\b__[a-z0-9_]+_chk\b' <<<"$symbols" | sort -u | tr '\n' ' ' || true)
    echo "  calls checked at run time: ${fortified:-none needed}"
    if [ -z "$linux_build" ]; then
        fail "no --linux-build folder, so fortification cannot be shown"
        return
    fi
    local objects unfortified
    objects=$(python3 -c 'import json, sys
for c in json.load(open(sys.argv[1])):
    print(("F " if "-D_FORTIFY_SOURCE=3" in c["command"] and "-fstack-protector-strong" in c["command"] else "- ") + c["file"])' \
        "$linux_build/compile_commands.json")
    unfortified=$(grep -c '^- ' <<<"$objects" || true)
    if [ -n "$objects" ] && [ "$unfortified" = 0 ]; then
        echo "  fortified and stack-protected: all $(wc -l <<<"$objects") objects of $(basename "$linux_build")"
    else
        fail "objects compiled without -D_FORTIFY_SOURCE=3 -fstack-protector-strong: $(grep '^- ' <<<"$objects" | cut -c3- | tr '\n' ' ')"
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for archive in "$@"; do
    rm -rf "${work:?}"/*
    cmake -E chdir "$work" cmake -E tar xf "$(realpath "$archive")"
    folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
    echo "== $(basename "$archive")"
    if [[ $archive == *.zip ]]; then
        if [ -f "$folder/korvath.exe" ]; then check_exe "$folder/korvath.exe"; else fail "no korvath.exe"; fi
    else
        if [ -f "$folder/korvath" ]; then check_program "$folder/korvath"; else fail "no korvath"; fi
        while read -r lib; do
            echo "$lib"
            relro_and_stack "$folder/$lib"
        done < <(cd "$folder" && find lib plugins -type f -name '*.so*' | sort)
    fi
done
echo
if [ "$failures" -ne 0 ]; then
    echo "check_binaries: $failures failed"
    exit 1
fi
echo "check_binaries: every file passed"
