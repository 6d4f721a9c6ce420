#!/usr/bin/env bash
# Writes the release of the checked-out commit into dist/: the Linux and Windows archives, the
# program's source, the relink kit of korvath.exe, the Qt source it was built from with the
# configure line and patch list, the SPDX bill of materials and SHA256SUMS. The same commit gives
# the same bytes in any folder at any time. Needs a clean work tree (--allow-dirty to try changes
# out; such a dist/ is no release). Set-up, the Qt kit and both builds included.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

if [ "${1:-}" != --allow-dirty ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: the work tree has uncommitted changes; commit them (or pass --allow-dirty)" >&2
    exit 1
fi

bash tools/setup.sh windows
kit=$(bash tools/windows/build_qt_kit.sh | tail -n1)

# Everything that could tell one build from another is fixed: the time is the commit's, the
# locale, time zone and file-creation mask are the same everywhere.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH LC_ALL=C.UTF-8 TZ=UTC
umask 022
commit=$(git rev-parse HEAD)
dist="$repo/dist"
rm -rf "$dist" build/dist-linux build/dist-windows
mkdir -p "$dist"

start=$(date +%s)
# Both programs from fresh build folders, through the same archive target the package test uses.
for preset in dist-linux dist-windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target korvath_archive
done
# The version, as CMake has it.
. build/dist-linux/project.env
cp "build/dist-linux/korvath-$version-Linux.tar.gz" "build/dist-windows/korvath-$version-win64.zip" \
    "$dist/"

# The program's source at this commit.
git archive --format=tar --prefix="korvath-$version/" HEAD | gzip -n -9 >"$dist/korvath-$version-source.tar.gz"

# The relink kit, packed like the archives.
relink="build/dist-windows/relink/korvath-$version-win64-relink"
python3 tools/release/make_relink_kit.py build/dist-windows "$kit" "$version" packaging/relink-README.txt "$relink"
python3 packaging/make_archive.py "$relink" "$dist/korvath-$version-win64-relink.zip"

# Qt's exact source: Debian's source package, and how it was patched, configured and built.
cp "$kit"/korvath/qt6-base_* "$dist/"
cp "$kit/korvath/build.txt" "$dist/qt6-base-build.txt"

python3 tools/release/make_spdx.py "$version" "$commit" "$SOURCE_DATE_EPOCH" "$dist" \
    build/dist-linux/components.json build/dist-windows/components.json
(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\n' | sort |
    xargs sha256sum >SHA256SUMS)
echo "release: dist/ for $commit in $(($(date +%s) - start)) s"
(cd "$dist" && ls -l)
