# Cross build for 64-bit Windows with clang and lld, on Debian's mingw-w64
# runtime: the same headers, import libraries and libstdc++ the GCC build
# uses, so the program behaves the same whichever compiler made it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(target x86_64-w64-windows-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${target})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${target})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_SYSROOT /usr/x86_64-w64-mingw32)

# clang does not recognise Debian's versioned folders (12-win32, 12-posix) as
# a GCC installation, so libstdc++ and libgcc are named here, taken from the
# folder the mingw-w64 GCC itself reads them from.
execute_process(COMMAND x86_64-w64-mingw32-gcc -print-libgcc-file-name
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${libgcc}")
  message(FATAL_ERROR "clang-mingw-w64-x86_64.cmake: x86_64-w64-mingw32-gcc was not found; it provides the "
                      "C++ runtime clang links against (Debian: apt install g++-mingw-w64-x86-64).")
endif()
get_filename_component(gcc_lib "${libgcc}" DIRECTORY)
set(cxx_include "${gcc_lib}/include/c++")
# Searched before clang's own guesses, none of which exist there.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${cxx_include}" "${cxx_include}/x86_64-w64-mingw32"
                                          "${cxx_include}/backward")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_lib}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_lib}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_lib}")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Run the cross-built tests and tools under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
