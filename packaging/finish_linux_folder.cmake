# Install step of the Linux folder, run after everything is in place: gives every bundled library
# and plugin a run path to lib/ relative to itself, so that each finds the others wherever the
# folder is unpacked. Set before it runs: KORVATH_PATCHELF.

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(GLOB libraries LIST_DIRECTORIES false "${root}/lib/*")
file(GLOB_RECURSE plugins LIST_DIRECTORIES false "${root}/plugins/*")
foreach(file IN LISTS libraries plugins)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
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
