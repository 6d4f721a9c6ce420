#!/usr/bin/env bash
# Builds, once, the static Qt kit that the windows preset links against: Debian's own qtbase source
# with its security fixes, cross-built with mingw-w64 into ~/.cache/korvath. Does nothing when a kit
# with the same configuration is already there. Prints the kit's folder on its last line.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
# The kit's version matches the host Qt whose tools (moc, rcc, uic) the cross-build uses.
deb_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
qt_version="${deb_version%%+*}"
cache="$HOME/.cache/korvath"
# CMakePresets.json names this folder too.
kit="$cache/qt-$qt_version-windows-static"

# Only what the program and its tests use; 3rd-party libraries bundled so the kit needs nothing
# beside itself. Debian's source has no wintab (tablet events); INPUT_opengl=no is what really
# turns OpenGL off; direct2d stays on because the windows platform plugin needs it.
features=(
    -DFEATURE_optimize_size=ON -DFEATURE_pkg_config=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_testlib=ON -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF
)
key="$( (echo "$deb_version" && printf '%s\n' "${features[@]}" && cat "$toolchain") | sha256sum | cut -c1-16)"
stamp="$kit/korvath-kit.stamp"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    echo "build-qt-windows: kit up to date"
    echo "$kit"
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# apt-get source needs the archive's source lines, the same archive and suites as the binaries.
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    src_list=/etc/apt/sources.list.d/korvath-deb-src.sources
    sed -n 's/^Types:.*\bdeb\b.*/Types: deb-src/; /^\(Types\|URIs\|Suites\|Components\|Signed-By\):/p; /^$/p' \
        /etc/apt/sources.list.d/debian.sources | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update
fi

work="$cache/qtbase-work"
rm -rf "$work"
mkdir -p "$work/src"
start=$(date +%s)
(cd "$work/src" && apt-get source --download-only "qt6-base=$deb_version")
dsc="$(ls "$work/src"/qt6-base_*.dsc | head -n1)"
dpkg-source --skip-patches -x "$dsc" "$work/qtbase"
# Debian's security fixes, not its packaging changes.
grep -iE '^[^#]*cve' "$work/qtbase/debian/patches/series" | while read -r p _; do
    echo "build-qt-windows: applying $p"
    patch -d "$work/qtbase" -p1 --forward --quiet <"$work/qtbase/debian/patches/$p"
done

rm -rf "$kit"
cmake -G Ninja -S "$work/qtbase" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$kit" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF \
    "${features[@]}"
configured=$(date +%s)
nice -n 10 ninja -C "$work/build" -j2
ninja -C "$work/build" install >/dev/null
echo "$key" >"$stamp"
end=$(date +%s)
echo "build-qt-windows: configure $((configured - start)) s, build $((end - configured)) s," \
    "kit $(du -sm "$kit" | cut -f1) MB"
rm -rf "$work"
echo "$kit"
