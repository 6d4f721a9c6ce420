#!/usr/bin/env bash
# The UIA journey (tests/e2e/uia_journey.py) under wine 10, against a Windows build's korvath.exe
# and the journey's client and reader built with it. Run in the Debian 13 root, from the tree:
#   bash tools/debian13.sh --carry build/windows/src/app/korvath.exe \
#       --carry build/windows/tests/e2e/uia bash tests/e2e/uia_journey.sh build/windows
# The wine prefix is made once, in build/uia-wine beside the copy's other builds.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: uia_journey.sh WINDOWS_BUILD_DIR}
started=$SECONDS
bash tools/setup.sh wine >/dev/null
version=$(sed -n 's/^version=//p' "$build/project.env" 2>/dev/null || true)
[ -n "$version" ] || version=$(sed -n 's/^project(Korvath VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
export KORVATH_CAPTION="${KORVATH_CAPTION:-Korvath - by Quillmark Lunnvik - $version}"
export KORVATH_BOX_TITLE="${KORVATH_BOX_TITLE:-Velmora}"
export WINEPREFIX="$PWD/build/uia-wine" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
bash tools/windows/wine_prefix.sh "$WINEPREFIX"
# The locales wine takes its file names from; for wine alone (X11 programs find none there).
export UIA_WINE_LOCPATH="$WINEPREFIX-locales"
# A wine server left by an interrupted run would keep its locale for this one.
wineserver -k 2>/dev/null || true
echo "uia journey: $(wine --version), set-up $((SECONDS - started)) s"
exec python3 tests/e2e/uia_journey.py "$build/src/app/korvath.exe" \
    "$build/tests/e2e/uia/uia_client.exe" "$build/tests/e2e/uia/uia_reader.dll" examples
