# Toolchain file of the windows presets: the static Qt kit that tools/windows/build_qt_kit.sh made
# from the source of the host's Qt, whose tools (moc, rcc, uic) the cross-build runs. The kit's
# folder is named after that version, so each Debian release has its own.
set(korvath_host_qt_version_file /usr/lib/x86_64-linux-gnu/cmake/Qt6/Qt6ConfigVersionImpl.cmake)
if(NOT EXISTS "${korvath_host_qt_version_file}")
    message(FATAL_ERROR "No host Qt 6 (${korvath_host_qt_version_file}); run tools/setup.sh windows")
endif()
file(STRINGS "${korvath_host_qt_version_file}" korvath_host_qt_version
     REGEX "set\\(PACKAGE_VERSION \"[0-9.]+\"\\)")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" korvath_host_qt_version "${korvath_host_qt_version}")
set(korvath_qt_kit "$ENV{HOME}/.cache/korvath/qt-${korvath_host_qt_version}-windows-static")
if(NOT EXISTS "${korvath_qt_kit}/lib/cmake/Qt6/qt.toolchain.cmake")
    message(FATAL_ERROR "No Qt kit in ${korvath_qt_kit}; run tools/windows/build_qt_kit.sh")
endif()
include("${korvath_qt_kit}/lib/cmake/Qt6/qt.toolchain.cmake")
