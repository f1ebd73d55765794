# GoogleTest for the Win64 test programs, built with the cross compiler from
# Debian's sources (package googletest), as the host build uses the system
# GoogleTest. Debian's x86_64-w64-mingw32-g++ (the program's compiler) uses
# the win32 thread model: GoogleTest uses Windows threads, not pthreads, but
# one of its classes needs std::mutex, which that model lacks in gcc 12; the
# port header in googletest-mingw/ replaces it.
#
# add_wine_gtest(<target>) runs a test program under Wine as one test, all
# of its tests, on the project's Wine desktop (scripts/winedesk: a fresh
# prefix each run), with the build folder as working folder; a failed test is
# named in the output. (The tests cannot be listed one by one: GoogleTest's
# discovery runs the program at build time.)

set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest without pthreads: Windows threads" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Before GoogleTest's own headers, for its sources and for the tests alike.
target_include_directories(gtest BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/googletest-mingw)

function(add_wine_gtest target)
  # One self-contained program file: no MinGW runtime DLLs to find under Wine.
  target_link_options(${target} PRIVATE -static)
  add_test(NAME ${target}
           COMMAND /usr/bin/python3 -m winedesk run $<TARGET_FILE:${target}>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/scripts;PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 300
    LABELS wine)
endfunction()
