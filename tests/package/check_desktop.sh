#!/usr/bin/env bash
# The Linux archive on a minimal desktop: run inside a root that tools/debian13.sh --desktop made
# (the packages of packaging/desktop_packages.txt and what they depend on, noted in
# /etc/korvath-desktop-packages, plus Xvfb and xdotool for this check). Unpacks the archive into an
# empty folder, then
#   1. every library that a file of the folder needs (ldd, so with what those need in turn)
#      resolves, either to the folder itself or to a file of a desktop package: not to nothing,
#      not to a package that only this check's tools brought, and not to one older than the
#      versions of it that the file needs;
#   2. the unpacked program starts on the real xcb platform under Xvfb and shows its main
#      window, titled CAPTION when that is given, with its own Qt and platform plugin mapped and
#      every other library it mapped from a desktop package.
# Usage: check_desktop.sh ARCHIVE [CAPTION]
set -euo pipefail

archive=$(realpath "$1")
caption=${2:-}
where="check_desktop (Debian $(. /etc/os-release && echo "$VERSION_ID"))"
desktop=/etc/korvath-desktop-packages
[ -s "$desktop" ] || { echo "$where: FAIL: no $desktop: not a root of tools/debian13.sh --desktop" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-desktop-XXXXXX")
failed=0
trap '[ "$failed" = 1 ] || rm -rf "$work"' EXIT
fail() {
    failed=1
    echo "$where: FAIL: $*" >&2
    exit 1
}

mkdir "$work/unpacked"
tar -C "$work/unpacked" -xzf "$archive"
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ -x "$folder/korvath" ] || fail "no program korvath in the archive's folder"

# Every installed library file by its name, with the package that holds it, and whether that
# package is the desktop's.
awk '/\.so(\.[0-9]+)*$/ {
        n = split($0, pieces, "/"); file = FILENAME
        sub(/.*\//, "", file); sub(/\.list$/, "", file); sub(/:.*/, "", file)
        print pieces[n], file
    }' /var/lib/dpkg/info/*.list | sort -u >"$work/owners"
owner_of() { # library path -> the package that holds it (by its name or its target's), or nothing
    local name
    for name in "${1##*/}" "$(basename "$(realpath "$1")")"; do
        awk -v n="$name" '$1 == n { print $2; exit }' "$work/owners" | grep . && return
    done
    return 0
}
on_desktop() { grep -qxF "$1" "$desktop"; }

# --- 1. the libraries, as the loader finds them here
problems=()
elf=0
while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q ELF || continue
    elf=$((elf + 1))
    short=${file#"$folder/"}
    libs=$(ldd "$file" 2>&1) || fail "ldd failed on $short: $libs"
    # A library older than the folder's build needs: "FILE: LIB: version `V' not found (...)".
    version_missing="^[^ ]+: ([^ ]+): version .([^ ]+). not found"
    while read -r line; do
        if [[ $line =~ $version_missing ]]; then
            problems+=("${BASH_REMATCH[1]##*/}|without version ${BASH_REMATCH[2]}|$short")
            continue
        fi
        read -r name arrow path _ <<<"$line"
        [ "$arrow" = "=>" ] || continue
        if [ "$path" = not ]; then
            problems+=("$name|not found|$short")
        elif [[ $(realpath "$path") != "$folder"/* ]]; then
            package=$(owner_of "$path")
            if [ -z "$package" ]; then
                problems+=("$name|$path, in no package|$short")
            elif ! on_desktop "$package"; then
                problems+=("$name|from $package, no desktop package|$short")
            fi
        fi
    done <<<"$libs"
done < <(find "$folder" -type f -print0)
[ "$elf" -ge 10 ] || fail "only $elf ELF files in the folder"
# Both halves run whatever the first found, so that a failure shows what a user would see too.
libraries_failed=0
if ((${#problems[@]})); then
    libraries_failed=1
    printf '%s\n' "${problems[@]}" | sort -u | awk -F'|' '
        { key = $1 ": " $2; if (!(key in by)) order[++n] = key; by[key] = by[key] (key in seen ? ", " : "") $3; seen[key] }
        END { for (i = 1; i <= n; i++) print "  " order[i] " (needed by " by[order[i]] ")" }' >&2
    echo "$where: FAIL: the folder needs the libraries above as neither it nor the desktop (packaging/desktop_packages.txt) has them" >&2
else
    echo "$where: $elf ELF files, every library from the folder or a desktop package"
fi

# --- 2. the program on a virtual display
cp "$folder/przyklady/MCdb.csv" "$folder/przyklady/T1-PSTN.xml" "$folder/"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for ((i = 0; i < 600; i++)); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

(cd "$folder" && exec ./korvath) >"$work/program.log" 2>&1 &
program=$!
window=
# Waits for the window while the program lives (a failed start ends it); the bound only keeps a
# hung start from hanging the check.
for ((i = 0; i < 1200; i++)); do
    window=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    kill -0 "$program" 2>/dev/null && state="still running" || state="ended"
    cat "$work/program.log" >&2
    fail "the program showed no window ($state; its output above)"
fi
title=$(xdotool getwindowname "$window")
[ -z "$caption" ] || [ "$title" = "$caption" ] || fail "the window is titled [$title], not [$caption]"
read -r width height < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
[ "${width:-0}" -gt 100 ] && [ "${height:-0}" -gt 100 ] || fail "the window is ${width}x$height"

# What it runs with: its own Qt and xcb plugin; every other library a desktop package's.
awk '$6 ~ /\.so/ { print $6 }' "/proc/$program/maps" | sort -u >"$work/mapped"
for wanted in plugins/platforms/libqxcb.so lib/libQt6XcbQpa.so.6 lib/libQt6Widgets.so.6; do
    grep -qxF "$(realpath "$folder/$wanted")" "$work/mapped" || fail "the program did not map its own $wanted"
done
outside=()
while read -r path; do
    [[ $path == "$folder"/* ]] && continue
    package=$(owner_of "$path")
    [ -n "$package" ] && on_desktop "$package" || outside+=("$path (${package:-no package})")
done <"$work/mapped"
((${#outside[@]} == 0)) || fail "the program mapped libraries of no desktop package: ${outside[*]}"
echo "$where: the program started on xcb and showed \"$title\" (${width}x$height)," \
    "$(grep -c "^$folder/" "$work/mapped") libraries from its folder, $(grep -vc "^$folder/" "$work/mapped") from the desktop"
kill "$program" "$xvfb" 2>/dev/null || true
wait 2>/dev/null || true
[ "$libraries_failed" = 0 ] || fail "the program started, but its libraries are not all the folder's or the desktop's (above)"
echo "$where: passed"
