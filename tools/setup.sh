#!/usr/bin/env bash
# Installs, only when missing, every Debian package needed to build, test and run Korvath.
# With "windows", also what the Windows build needs: the cross compiler, wine, Qt's source tools;
# with "wine", only what runs a Windows build.
set -euo pipefail

packages=(
    # build
    g++ cmake make pkg-config libicu-dev qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev
    # the portable package: run paths of the bundled libraries; notices, archives, release files
    patchelf python3
    # tests, benchmarks, fuzzing (libFuzzer's runtime is only recommended by clang)
    libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev
    # the log box's test turns accessibility on as a screen reader's arrival would (Qt's
    # platform layer, which has no public switch for it)
    qt6-base-private-dev
    # the instruction counts of the run's stages (bench/count_stages.py)
    valgrind
    # the format and naming check (tools/check_format.sh)
    clang-format clang-tidy
    # the window's font where the system has no Tahoma; Qt's own texts in Polish
    fonts-wine fonts-dejavu-core qt6-translations-l10n
    # the desktop test: a virtual display, input, clipboard, screenshots
    xvfb xauth xdotool xclip x11-utils imagemagick
    # the Polish key map on that display (setxkbmap), so that typed Polish letters are real keys
    x11-xkb-utils xkb-data
    # the desktop test through the accessibility bus: a private session bus, the AT-SPI bus and
    # its registry, Python's AT-SPI bindings
    dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    # the journey as a screen reader speaks it (tests/e2e/orca_journey.py), also with a window
    # manager
    orca openbox
    # rendering the icon's PNGs (the korvath_icons target)
    librsvg2-bin
)
# Running Windows programs: wine, and the locales' sources, from which tools/windows/wine_prefix.sh
# builds the few locales that wine's file names need ("wine": only these, for the UIA journey).
wine_packages=(wine wine64 locales)
case "${1:-}" in
windows)
    packages+=(
        # cross compiler (posix threads) and the static Qt kit's build from Debian's source
        g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        mingw-w64-x86-64-dev ninja-build dpkg-dev googletest
        "${wine_packages[@]}"
    )
    ;;
wine) packages+=("${wine_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    # Another set-up (a second lane, a second tree in the same root) may hold apt's locks.
    wait_lock=(-o DPkg::Lock::Timeout=900)
    "${sudo_cmd[@]}" apt-get "${wait_lock[@]}" update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${wait_lock[@]}" install -y \
        --no-install-recommends "${missing[@]}"
fi
