# Install step of the Linux folder, run after everything is in place: gives every bundled library
# and plugin a run path to lib/ relative to itself, so that each finds the others wherever the
# folder is unpacked, and writes THIRD-PARTY-NOTICES.txt with the Debian package, version and
# licence of every bundled file (licence texts in licenses/).
#
# Set before it runs: KORVATH_PATCHELF, KORVATH_DPKG_QUERY, KORVATH_BUNDLED_FILES (files installed
# from the system by plain copy: the Qt catalogue and the fonts, by their original paths).

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(GLOB libraries LIST_DIRECTORIES false "${root}/lib/*")
file(GLOB_RECURSE plugins LIST_DIRECTORIES false "${root}/plugins/*")
set(binaries)
foreach(file IN LISTS libraries plugins)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    list(APPEND binaries "${file}")
    get_filename_component(folder "${file}" DIRECTORY)
    file(RELATIVE_PATH to_lib "${folder}" "${root}/lib")
    set(run_path "$ORIGIN")
    if(NOT to_lib STREQUAL "")
        string(APPEND run_path "/${to_lib}")
    endif()
    execute_process(COMMAND "${KORVATH_PATCHELF}" --set-rpath "${run_path}" "${file}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "patchelf could not set the run path of ${file}")
    endif()
endforeach()

# Which Debian package each bundled file comes from.
function(owning_package pattern out)
    execute_process(COMMAND "${KORVATH_DPKG_QUERY}" -S "${pattern}"
                    OUTPUT_VARIABLE found ERROR_QUIET RESULT_VARIABLE failed)
    string(REGEX MATCH "^([^:,]+)(:[a-z0-9]+)?: " match "${found}")
    if(failed OR match STREQUAL "")
        message(FATAL_ERROR "No Debian package owns ${pattern}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(packages)
foreach(file IN LISTS binaries)
    get_filename_component(name "${file}" NAME)
    owning_package("*/${name}" package)
    file(RELATIVE_PATH shown "${root}" "${file}")
    list(APPEND packages "${package}")
    list(APPEND "files_${package}" "${shown}")
endforeach()
foreach(source IN LISTS KORVATH_BUNDLED_FILES)
    owning_package("${source}" package)
    get_filename_component(name "${source}" NAME)
    file(GLOB_RECURSE shown RELATIVE "${root}" "${root}/*/${name}")
    list(APPEND packages "${package}")
    list(APPEND "files_${package}" ${shown})
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

string(CONCAT notices
    "Korvath: oprogramowanie innych autorów dołączone do programu\r\n"
    "\r\n"
    "Ten folder zawiera biblioteki, czcionkę i tłumaczenia innych autorów, rozpowszechniane na ich\r\n"
    "własnych licencjach. Poniżej: każdy pakiet Debiana, z którego pochodzą dołączone pliki, jego\r\n"
    "pakiet źródłowy i wersja (w nich jest kod źródłowy) oraz plik z prawami autorskimi i licencją w\r\n"
    "folderze licenses/. Teksty licencji są w oryginalnym brzmieniu, po angielsku.\r\n"
    "\r\n"
    "Biblioteki Qt leżą w folderze lib/ jako osobne pliki: można je zastąpić własną, zgodną\r\n"
    "wersją Qt 6 (GNU LGPL 3).\r\n")
file(MAKE_DIRECTORY "${root}/licenses")
set(common_licenses)
foreach(package IN LISTS packages)
    execute_process(COMMAND "${KORVATH_DPKG_QUERY}" -W "-f=\${source:Package} \${Version}" "${package}"
                    OUTPUT_VARIABLE origin)
    set(copyright "/usr/share/doc/${package}/copyright")
    if(NOT EXISTS "${copyright}")
        message(FATAL_ERROR "${package} has no ${copyright}")
    endif()
    file(READ "${copyright}" text)
    file(WRITE "${root}/licenses/${package}.txt" "${text}")
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" refs "${text}")
    list(APPEND common_licenses ${refs})
    list(REMOVE_DUPLICATES "files_${package}")
    list(JOIN "files_${package}" ", " files)
    string(APPEND notices "\r\n${package} (pakiet źródłowy ${origin})\r\n"
                          "  pliki: ${files}\r\n"
                          "  licencja: licenses/${package}.txt\r\n")
endforeach()
list(REMOVE_DUPLICATES common_licenses)
list(SORT common_licenses)
if(common_licenses)
    string(APPEND notices "\r\nTeksty licencji, do których odsyłają powyższe pliki:\r\n")
endif()
foreach(license IN LISTS common_licenses)
    get_filename_component(name "${license}" NAME)
    if(EXISTS "${license}")
        file(READ "${license}" text)
        file(WRITE "${root}/licenses/common/${name}.txt" "${text}")
        string(APPEND notices "  ${license}: licenses/common/${name}.txt\r\n")
    endif()
endforeach()
file(WRITE "${root}/THIRD-PARTY-NOTICES.txt" "${notices}")
