# GoogleTest programs: Debian's package on Linux, the source built with the cross compiler for
# Windows (the root CMakeLists.txt adds it before this).
if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# korvath_gtest(<name> SOURCES <file>... [LIBRARIES <target>...] [PROPERTIES <property> <value>...])
# One test program on the shared helpers, its tests found by ctest; PROPERTIES go to every test.
function(korvath_gtest name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES;PROPERTIES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} korvath_test_support GTest::gtest
                                          GTest::gtest_main)
    set(properties ${arg_PROPERTIES})
    if(WIN32)
        # Under wine they share the one lasting wine server (tests/CMakeLists.txt).
        list(APPEND properties FIXTURES_REQUIRED wine_server)
    endif()
    if(properties)
        set(properties PROPERTIES ${properties})
    endif()
    # The tests are listed by running the program, under wine a process whose first start (the
    # prefix, the server) takes seconds more on a busy machine than CMake's 5 s allow.
    gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120 ${properties})
endfunction()
