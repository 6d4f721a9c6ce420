#!/usr/bin/env bash
# Builds, once, the static Qt kit that the windows preset links against: Debian's own qtbase source
# with its security fixes, cross-built with mingw-w64 into ~/.cache/korvath. Does nothing when a kit
# with the same configuration is already there. Prints the kit's folder on its last line.
#
# The kit keeps in its korvath/ folder what a release of the Windows program must carry or name:
# the Debian source package it was built from (.dsc, .orig and .debian archives), the configure
# line and the patches applied (build.txt), and which of Qt's attributed third-party code went
# into which object of each static library (inventory.json, from the build's own dependency log).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
# Read by Qt's build once its targets are defined: HarfBuzz built as one unit (the file says why).
harfbuzz_hook="$repo/cmake/qt-kit-harfbuzz.cmake"
# The kit's version matches the host Qt whose tools (moc, rcc, uic) the cross-build uses.
deb_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
qt_version="${deb_version%%+*}"
cache="$HOME/.cache/korvath"
# The kit's folder is named after that version, as cmake/windows-qt-kit.cmake expects.
kit="$cache/qt-$qt_version-windows-static"

# Only what the program and its tests use; 3rd-party libraries bundled so the kit needs nothing
# beside itself. Debian's source has no wintab (tablet events); INPUT_opengl=no is what really
# turns OpenGL off; direct2d stays on because Gui's DirectWrite font engine (used on high-DPI
# screens) needs it, while direct2d1_1 alone brings the Direct2D platform plugin, which nothing
# loads. FreeType stays for the offscreen platform plugin of the window tests, HarfBuzz for the
# shaping of every script a file name may hold. The rest of the list switches off classes nothing
# here creates (docs/building.md, "The Qt kit").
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
    -DFEATURE_direct2d1_1=OFF -DFEATURE_style_windowsvista=OFF
    # Widgets: views, dialogs and controls the window, its boxes and the file dialog never create,
    # and the test library's model tester.
    -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF
    -DFEATURE_datetimeedit=OFF -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF
    -DFEATURE_inputdialog=OFF -DFEATURE_wizard=OFF -DFEATURE_errormessage=OFF
    -DFEATURE_progressdialog=OFF -DFEATURE_undoview=OFF -DFEATURE_dial=OFF -DFEATURE_lcdnumber=OFF
    -DFEATURE_splashscreen=OFF -DFEATURE_commandlinkbutton=OFF -DFEATURE_keysequenceedit=OFF
    -DFEATURE_fontcombobox=OFF -DFEATURE_columnview=OFF -DFEATURE_datawidgetmapper=OFF
    -DFEATURE_listwidget=OFF -DFEATURE_treewidget=OFF -DFEATURE_tablewidget=OFF
    -DFEATURE_tableview=OFF -DFEATURE_textbrowser=OFF -DFEATURE_syntaxhighlighter=OFF
    -DFEATURE_toolbox=OFF -DFEATURE_textedit=OFF -DFEATURE_dockwidget=OFF -DFEATURE_tabwidget=OFF
    -DFEATURE_tabbar=OFF -DFEATURE_spinbox=OFF -DFEATURE_formlayout=OFF -DFEATURE_scroller=OFF
    -DFEATURE_itemmodeltester=OFF
    # (The tool bar stays: Widgets' compat/removed_api.cpp includes qtoolbar.h unconditionally.)
    # Gui: the undo framework, document writers and readers, image formats other than PNG, ICO
    # and the styles' XPM, animated images, the tray icon, recorded pictures (QPicture).
    -DFEATURE_undogroup=OFF -DFEATURE_undostack=OFF -DFEATURE_undocommand=OFF -DFEATURE_pdf=OFF
    -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_imageformat_bmp=OFF -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
    -DFEATURE_movie=OFF -DFEATURE_systemtrayicon=OFF -DFEATURE_picture=OFF
    # Core: time zones other than the system's local time, shared memory, system semaphores,
    # calendars other than the Gregorian, proxy models and the command-line parser nothing uses.
    -DFEATURE_timezone=OFF -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF
    -DFEATURE_hijricalendar=OFF -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_jalalicalendar=OFF
    -DFEATURE_concatenatetablesproxymodel=OFF -DFEATURE_transposeproxymodel=OFF
    -DFEATURE_commandlineparser=OFF
    # No build path in the libraries: Qt finds its prefix from the program's folder.
    -DFEATURE_relocatable=ON
)
work="$cache/qtbase-work"
# The same bytes from any folder: source and build paths are mapped to fixed names.
prefix_maps="-ffile-prefix-map=$work/qtbase=/qtbase -ffile-prefix-map=$work/build=/qtbase-build"
# One build at a time: a second run waits for the first and then finds the kit up to date.
mkdir -p "$cache"
exec 9>"$cache/kit.lock"
flock 9
key="$( (echo "$deb_version" && printf '%s\n' "${features[@]}" &&
    cat "$toolchain" "$harfbuzz_hook" && echo "prefix maps, source kept, inventory 1, series up to the last fix") |
    sha256sum | cut -c1-16)"
stamp="$kit/korvath-kit.stamp"
inventory="$kit/korvath/inventory.json"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    if [ ! -f "$inventory" ] && [ -f "$work/build/build.ninja" ]; then
        python3 "$repo/tools/windows/qt_kit_inventory.py" "$work/qtbase" "$work/build" "$inventory"
        rm -rf "$work"
    fi
    if [ -f "$inventory" ]; then
        echo "build_qt_kit: kit up to date"
        echo "$kit"
        exit 0
    fi
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# apt-get source needs the archive's source lines, the same archive and suites as the binaries:
# taken from apt's own index targets for this Debian release, whatever the format of the
# machine's source lists. Their keyring is the one the binaries' lines name (apt refuses two
# lines of one suite that name different ones), as apt 3 reports it; older apt does not, and
# there the archive's keyring is named, as Debian's own source lists do.
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    src_list=/etc/apt/sources.list.d/korvath-deb-src.sources
    keyring=
    for k in /usr/share/keyrings/debian-archive-keyring.gpg /usr/share/keyrings/debian-archive-keyring.pgp; do
        [ -f "$k" ] && keyring="$k" && break
    done
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(SIGNED_BY)' 'Created-By: Packages' |
        awk -v r="$codename" '$2 == r || index($2, r "-") == 1' | sort -u |
        while read -r uri suite component signed_by; do
        [ "$signed_by" != '$(SIGNED_BY)' ] || signed_by="$keyring"
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' "$uri" "$suite" "$component"
        [ -z "$signed_by" ] || printf 'Signed-By: %s\n' "$signed_by"
        echo
    done | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    # Lines that apt does not take are not left behind to break its next run.
    if ! "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update; then
        "${sudo_cmd[@]}" rm -f "$src_list"
        echo "build_qt_kit: apt did not take the source lines it was given (above)" >&2
        exit 1
    fi
fi

rm -rf "$work"
mkdir -p "$work/src"
start=$(date +%s)
(cd "$work/src" && apt-get source --download-only "qt6-base=$deb_version")
dsc="$(ls "$work/src"/qt6-base_*.dsc | head -n1)"
dpkg-source --skip-patches -x "$dsc" "$work/qtbase"
# Debian's security fixes, each with every patch before it in Debian's series (a fix may build on
# an earlier one); the packaging changes after the last fix are left out.
patches=()
last_fix=0
while read -r p _; do
    patches+=("$p")
    if [[ "${p,,}" == *cve* ]]; then last_fix=${#patches[@]}; fi
done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$work/qtbase/debian/patches/series")
patches=("${patches[@]:0:last_fix}")
for p in "${patches[@]}"; do
    echo "build_qt_kit: applying $p"
    patch -d "$work/qtbase" -p1 --forward --quiet <"$work/qtbase/debian/patches/$p"
done
# Dates that end up in the libraries (rcc's resource times) are the Debian release's.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$work/qtbase/debian/changelog" -STimestamp)"
export SOURCE_DATE_EPOCH

rm -rf "$kit"
configure=(
    cmake -G Ninja -S qtbase -B build
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=KIT
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF
    -DCMAKE_PROJECT_QtBase_INCLUDE=cmake/qt-kit-harfbuzz.cmake
    "${features[@]}"
)
cmake -G Ninja -S "$work/qtbase" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$kit" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF \
    -DCMAKE_C_FLAGS="$prefix_maps" -DCMAKE_CXX_FLAGS="$prefix_maps" \
    -DCMAKE_PROJECT_QtBase_INCLUDE="$harfbuzz_hook" \
    "${features[@]}"
configured=$(date +%s)
nice -n 10 ninja -C "$work/build" -j"$(nproc)"
ninja -C "$work/build" install >/dev/null

# What a release needs to name and carry (see the top of this file).
mkdir -p "$kit/korvath"
cp "$dsc" "$work/src"/qt6-base_*.orig.tar.* "$work/src"/qt6-base_*.debian.tar.* "$kit/korvath/"
{
    echo "Qt $qt_version for korvath.exe: Debian's qt6-base $deb_version source package,"
    echo "unpacked with 'dpkg-source --skip-patches -x $(basename "$dsc") qtbase',"
    echo "then these patches from qtbase/debian/patches applied in this order (patch -p1):"
    printf '  %s\n' "${patches[@]}"
    echo
    echo "Configured (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH; C and C++ flags map the source folder"
    echo "to /qtbase and the build folder to /qtbase-build with -ffile-prefix-map) with:"
    printf '  %s\n' "${configure[@]}"
    echo "and built and installed with 'ninja -C build && ninja -C build install'."
    echo "The toolchain file cmake/mingw-w64-x86_64.cmake is Korvath's own (in its source archive):"
    sed 's/^/  | /' "$toolchain"
    echo "and so is cmake/qt-kit-harfbuzz.cmake, which Qt's build reads after its project():"
    sed 's/^/  | /' "$harfbuzz_hook"
} >"$kit/korvath/build.txt"
# Stamped before the inventory, which a later run makes from the kept build if it fails here.
echo "$key" >"$stamp"
python3 "$repo/tools/windows/qt_kit_inventory.py" "$work/qtbase" "$work/build" "$inventory"
end=$(date +%s)
# The build's own step log (start, end, output of each step), kept for docs/building.md's table.
cp "$work/build/.ninja_log" "$cache/qt-kit-ninja.log"
echo "build_qt_kit: configure $((configured - start)) s, build $((end - configured)) s," \
    "kit $(du -sm "$kit" | cut -f1) MB"
rm -rf "$work"
echo "$kit"
