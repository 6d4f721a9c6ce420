# Read by the kit's Qt build after its top-level project() (CMAKE_PROJECT_QtBase_INCLUDE). Once
# every target is defined, the bundled HarfBuzz is compiled as one unit, the way HarfBuzz's own
# single-file build (src/harfbuzz.cc) does, and without its font subsetter (hb-subset*.cc), which
# nothing in Qt calls. HarfBuzz's code in the kit is the same; its build takes a fifth of the time
# or less, since its heavy headers are read once rather than 47 times.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL korvath_harfbuzz_one_unit)

function(korvath_harfbuzz_one_unit)
    get_target_property(sources BundledHarfbuzz SOURCES)
    list(FILTER sources EXCLUDE REGEX "hb-subset[^/]*\\.cc$")
    set_property(TARGET BundledHarfbuzz PROPERTY SOURCES "${sources}")
    # Newer Qt keeps the sources that a third-party library is made with out of any unity build
    # (SKIP_UNITY_BUILD_INCLUSION, set in the library's folder); here they all go into the one
    # unit. Relative paths would be read from this folder, not the library's.
    get_target_property(folder BundledHarfbuzz SOURCE_DIR)
    list(TRANSFORM sources PREPEND "${folder}/" REGEX "^[^/$]")
    set_source_files_properties(${sources} TARGET_DIRECTORY BundledHarfbuzz
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION OFF)
    set_target_properties(BundledHarfbuzz PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
endfunction()
