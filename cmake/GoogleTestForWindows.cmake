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
#
# add_wine_gtest(<target> NAME <test> PIXELS_PER_INCH <n> [FILTER <pattern>])
# runs it as the test <test> on a screen of <n> pixels per inch, with
# TEST_SCREEN_PIXELS_PER_INCH=<n> in its environment so that it can check
# the screen it got; FILTER picks its tests (--gtest_filter).

set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest without pthreads: Windows threads" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Before GoogleTest's own headers, for its sources and for the tests alike.
target_include_directories(gtest BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/googletest-mingw)

function(add_wine_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 WINE "" "NAME;PIXELS_PER_INCH;FILTER" "")
  set(name ${target})
  set(screen "")
  set(environment "")
  set(filter "")
  if(WINE_NAME)
    set(name ${WINE_NAME})
  endif()
  if(WINE_PIXELS_PER_INCH)
    set(screen --pixels-per-inch ${WINE_PIXELS_PER_INCH})
    set(environment ";TEST_SCREEN_PIXELS_PER_INCH=${WINE_PIXELS_PER_INCH}")
  endif()
  if(WINE_FILTER)
    set(filter --gtest_filter=${WINE_FILTER})
  endif()
  # One self-contained program file: no MinGW runtime DLLs to find under Wine.
  target_link_options(${target} PRIVATE -static)
  add_test(NAME ${name}
           COMMAND /usr/bin/python3 -m winedesk run ${screen} $<TARGET_FILE:${target}> ${filter}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/scripts;PYTHONDONTWRITEBYTECODE=1${environment}"
    TIMEOUT 300
    LABELS wine)
endfunction()
