# GoogleTest for the Win64 test programs: the one the build finds for
# Windows (MSYS2's gtest, vcpkg's: find_package(GTest)), else built with the
# cross compiler from Debian's sources (package googletest), as the host
# build uses the system GoogleTest. Debian's x86_64-w64-mingw32-g++ (the
# program's compiler) uses the win32 thread model: GoogleTest uses Windows
# threads, not pthreads, but one of its classes needs std::mutex, which that
# model lacks in gcc 12; the port header in googletest-mingw/ replaces it.
#
# add_wine_gtest(<target> [NAME <test>] [LANG <locale>] [PIXELS_PER_INCH <n>]
# [FILTER <pattern>]) runs a test program under Wine as one test (named <test>, else <target>), all of its tests, on
# the project's Wine desktop (scripts/winedesk: a fresh prefix each run), with
# the build folder as working folder; a failed test is named in the output.
# (The tests cannot be listed one by one: GoogleTest's discovery runs the
# program at build time.) With LANG, Wine runs in that language: LANG and
# LC_ALL set to <locale>, LANGUAGE unset. Wine reads them when it starts, so
# each language is a run of its own, and the locale must be generated
# (scripts/setup.sh); without LANG the caller's settings apply. With
# PIXELS_PER_INCH <n>, the screen has <n> pixels per inch and the test finds
# TEST_SCREEN_PIXELS_PER_INCH=<n> in its environment, so that it can check the
# screen it got; FILTER <pattern> picks its tests (--gtest_filter).

find_package(GTest QUIET)
set(debian_googletest /usr/src/googletest)
if(NOT GTest_FOUND)
  if(NOT EXISTS ${debian_googletest}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest for Windows was not found: install it (MSYS2 UCRT64: pacman -S "
                        "mingw-w64-ucrt-x86_64-gtest; Debian: apt install googletest, whose sources in "
                        "${debian_googletest} the cross build compiles) or name its folder with -DGTest_DIR=...")
  endif()
  set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest without pthreads: Windows threads" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${debian_googletest} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Before GoogleTest's own headers, for its sources and for the tests alike.
  target_include_directories(gtest BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/googletest-mingw)
endif()

function(add_wine_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 wine "" "NAME;LANG;PIXELS_PER_INCH;FILTER" "")
  if(NOT wine_NAME)
    set(wine_NAME ${target})
  endif()
  # One self-contained program file: no MinGW runtime DLLs to find under Wine.
  get_target_property(options ${target} LINK_OPTIONS)
  if(NOT "-static" IN_LIST options)
    target_link_options(${target} PRIVATE -static)
  endif()
  set(screen "")
  set(filter "")
  set(environment "PYTHONPATH=${PROJECT_SOURCE_DIR}/scripts;PYTHONDONTWRITEBYTECODE=1")
  if(wine_PIXELS_PER_INCH)
    set(screen --pixels-per-inch ${wine_PIXELS_PER_INCH})
    list(APPEND environment "TEST_SCREEN_PIXELS_PER_INCH=${wine_PIXELS_PER_INCH}")
  endif()
  if(wine_FILTER)
    set(filter --gtest_filter=${wine_FILTER})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${wine_NAME}
             COMMAND ${Python3_EXECUTABLE} -m winedesk run ${screen} $<TARGET_FILE:${target}> ${filter}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  else()
    # On Windows itself: the program as it is, on the screen there is.
    add_test(NAME ${wine_NAME} COMMAND ${target} ${filter} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  if(wine_LANG)
    list(APPEND environment "LANG=${wine_LANG}" "LC_ALL=${wine_LANG}")
    set_tests_properties(${wine_NAME} PROPERTIES ENVIRONMENT_MODIFICATION "LANGUAGE=unset:")
  endif()
  set_tests_properties(${wine_NAME} PROPERTIES
    ENVIRONMENT "${environment}"
    TIMEOUT 300
    LABELS wine)
endfunction()
