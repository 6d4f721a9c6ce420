#!/usr/bin/env bash
# Checks the release of the committed HEAD:
#   1. tools/release/release.sh runs in two fresh clones in two folders (paths of different lengths, at
#      different times, with other time zones, locales and file-creation masks around it) and the
#      two dist/ folders must be byte-identical, SHA256SUMS included; where files differ,
#      diffoscope (installed then, from Debian) shows how;
#   2. SHA256SUMS verifies with sha256sum -c;
#   3. the relink kit alone, unpacked in an empty folder, links a korvath.exe byte-identical to the
#      one in the .zip (with the static Qt kit and mingw-w64, nothing else);
#   4. tools/release/check_binaries.sh passes on both archives;
#   5. the package tests (ctest, release and windows presets, when those build folders exist) run
#      the desktop journey on the two archives of dist/, and the Linux archive starts on a minimal
#      Debian 12 and a minimal Debian 13 desktop (tools/release/check_desktops.sh).
# Leaves the first clone's dist/ in dist/ of this work tree.
# --builds: steps 1 to 4 alone; --package-tests: step 5 alone, on the dist/ that --builds left.
# CI runs the builds beside the Windows tests (they use no wine) and the package tests after them.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
commit=$(git rev-parse HEAD)
steps="${1:-all}"
case $steps in
all | --builds | --package-tests) ;;
*)
    echo "check_reproducible: unknown argument $steps (--builds, --package-tests)" >&2
    exit 2
    ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-repro-XXXXXX")
trap 'rm -rf "$work"' EXIT
start=$(date +%s)
failed=0

check_builds() {
    if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
        echo "check_reproducible: checks the committed HEAD $commit; uncommitted changes are not in it"
    fi
    first="$work/a"
    second="$work/another/much/longer/folder/name/for/the/second/build"
    for clone in "$first" "$second"; do
        git clone -q --no-local "$repo" "$clone"
        git -C "$clone" checkout -q --detach "$commit"
    done
    # The two builds side by side: each has serial stretches (configuring, linking, packing) that the
    # other's compiles fill. Neither sees the other's folder, and the kit is built (or found) once
    # under its lock before either starts.
    bash tools/windows/build_qt_kit.sh >/dev/null
    (cd "$first" && umask 022 && TZ=UTC LC_ALL=C bash tools/release/release.sh) >"$work/first.log" 2>&1 &
    first_pid=$!
    (cd "$second" && umask 077 && TZ=Pacific/Kiritimati LC_ALL=pl_PL.UTF-8 LANG=pl_PL.UTF-8 bash tools/release/release.sh) \
        >"$work/second.log" 2>&1 &
    second_pid=$!
    built=1
    wait "$first_pid" ||
        { built=0; tail -n 40 "$work/first.log"; echo "check_reproducible: the first release build failed"; }
    wait "$second_pid" ||
        { built=0; tail -n 40 "$work/second.log"; echo "check_reproducible: the second release build failed"; }
    [ "$built" = 1 ] || exit 1
    echo "check_reproducible: two release builds side by side in $(($(date +%s) - start)) s"

    if diff -r "$first/dist" "$second/dist" >"$work/diff.txt"; then
        echo "check_reproducible: the two dist/ folders are identical ($(ls "$first/dist" | wc -l) files)"
    else
        failed=1
        cat "$work/diff.txt"
        if ! command -v diffoscope >/dev/null; then
            sudo_cmd=()
            if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
            "${sudo_cmd[@]}" apt-get update >/dev/null
            DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
                diffoscope-minimal >/dev/null
        fi
        for f in $(cd "$first/dist" && ls); do
            cmp -s "$first/dist/$f" "$second/dist/$f" ||
                diffoscope --text - --max-report-size 400000 "$first/dist/$f" "$second/dist/$f" || true
        done
        echo "check_reproducible: FAIL: the two builds differ (above)"
    fi
    (cd "$first/dist" && sha256sum --quiet -c SHA256SUMS) && echo "check_reproducible: SHA256SUMS verifies" ||
        { failed=1; echo "check_reproducible: FAIL: SHA256SUMS does not verify"; }

    # The relink kit alone, in an empty folder.
    . "$first/build/dist-linux/project.env" # version
    kit=$(bash tools/windows/build_qt_kit.sh | tail -n1)
    mkdir "$work/relink" "$work/released"
    cmake -E chdir "$work/relink" cmake -E tar xf "$first/dist/korvath-$version-win64-relink.zip"
    cmake -E chdir "$work/released" cmake -E tar xf "$first/dist/korvath-$version-win64.zip"
    sh "$work/relink/korvath-$version-win64-relink/relink.sh" "$kit" >/dev/null
    if cmp "$work/relink/korvath-$version-win64-relink/korvath.exe" \
        "$work/released/korvath-$version-win64/korvath.exe"; then
        echo "check_reproducible: the relink kit links a byte-identical korvath.exe"
    else
        failed=1
        echo "check_reproducible: FAIL: the relinked korvath.exe differs from the released one"
    fi

    bash tools/release/check_binaries.sh --linux-build "$first/build/dist-linux" "$first/dist/korvath-$version-Linux.tar.gz" \
        "$first/dist/korvath-$version-win64.zip" || failed=1

    rm -rf "$repo/dist"
    cp -r "$first/dist" "$repo/dist"
}

# The package tests side by side: each mostly waits on its own display and program.
package_tests() {
    local package_pids=() entry preset
    (bash tools/release/check_desktops.sh >"$work/package-desktops.log" 2>&1 ||
        { echo "check_reproducible: FAIL: the Linux archive of dist/ on the minimal desktops" >>"$work/package-desktops.log"; exit 1; }) &
    package_pids+=("$!:desktops")
    for preset in release windows; do
        if [ -f "build/$preset/CTestTestfile.cmake" ]; then
            (KORVATH_PACKAGE_FROM="$repo/dist" ctest --preset "$preset" -R '^package\.' >"$work/package-$preset.log" 2>&1 ||
                { echo "check_reproducible: FAIL: the $preset package test on dist/" >>"$work/package-$preset.log"; exit 1; }) &
            package_pids+=("$!:$preset")
        else
            echo "check_reproducible: no build/$preset, so its package test was not run on dist/"
        fi
    done
    for entry in "${package_pids[@]}"; do
        wait "${entry%%:*}" || failed=1
        cat "$work/package-${entry#*:}.log"
    done
}

if [ "$steps" != --package-tests ]; then
    check_builds
fi
if [ "$steps" != --builds ]; then
    [ -d "$repo/dist" ] || { echo "check_reproducible: no dist/ to run the package tests on" >&2; exit 1; }
    package_tests
fi
[ "$failed" = 0 ] || exit 1
echo "check_reproducible: all passed in $(($(date +%s) - start)) s"
