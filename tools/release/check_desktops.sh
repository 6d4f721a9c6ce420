#!/usr/bin/env bash
# The Linux archive on a minimal Debian 12 and a minimal Debian 13 desktop, side by side:
# tests/package/check_desktop.sh in each root of tools/debian13.sh --desktop (made on the first
# run, then cached in ~/.cache/korvath). Usage: check_desktops.sh [ARCHIVE] (a file inside this
# work tree; without one, dist/korvath-<version>-Linux.tar.gz).
set -euo pipefail
cd "$(dirname "$0")/../.."
archive=${1:-$(ls dist/korvath-*-Linux.tar.gz 2>/dev/null | head -n 1)}
[ -f "$archive" ] || { echo "check_desktops: no archive ${archive:-in dist/}" >&2; exit 1; }
archive=$(realpath --relative-to=. "$archive")
[[ $archive != ../* ]] || { echo "check_desktops: $archive is not inside this work tree" >&2; exit 1; }
# The caption the program gives its window, with the archive's version.
version=$(basename "$archive" | sed -n 's/^korvath-\(.*\)-Linux\.tar\.gz$/\1/p')
caption=$(sed -n 's/^set(KORVATH_CAPTION "\(.*\)")$/\1/p' CMakeLists.txt)
caption=${caption//'${PROJECT_VERSION}'/$version}

work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-desktops-XXXXXX")
trap 'rm -rf "$work"' EXIT
pids=()
for release in 12 13; do
    (SECONDS=0 && bash tools/debian13.sh --desktop "$release" --carry "$archive" \
        bash tests/package/check_desktop.sh "$archive" "$caption" >"$work/$release.log" 2>&1 &&
        echo "check_desktops: Debian $release passed in $SECONDS s" >>"$work/$release.log" ||
        { echo "check_desktops: FAIL: Debian $release (above), $SECONDS s" >>"$work/$release.log"; exit 1; }) &
    pids+=($!)
done
failed=0
for i in 0 1; do
    wait "${pids[$i]}" || failed=1
    cat "$work/$((12 + i)).log"
done
exit "$failed"
