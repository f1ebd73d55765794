# The package another program finds with find_package(win64_test): installed
# by both builds into one prefix, each adding its part.
#
#   host build:  bin/formc, its man page, the targets file of the tools
#   win64 build: the library and its headers, the targets file of the library
#                (a build on Windows itself: both)
#   both:        the package config, its version file, compile_form() and the
#                toolchain files (GCC, and clang with lld), the same bytes
#                from either build;
#                under share/doc/win64_test/ the licence (MIT), the guides
#                (docs/) and the hello example
#
# A program for Windows then builds with the toolchain file from the prefix:
#   cmake -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/cmake/win64_test/mingw-w64-x86_64.cmake
#         -DCMAKE_PREFIX_PATH=<prefix> ...

include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/win64_test)

# A build on Windows itself installs both parts.
if(TARGET gui_win32)
  install(EXPORT win64_test_library NAMESPACE win64_test:: DESTINATION ${package_dir}
          FILE win64_test-library.cmake)
endif()
if(TARGET formc)
  install(EXPORT win64_test_tools NAMESPACE win64_test:: DESTINATION ${package_dir}
          FILE win64_test-tools.cmake)
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/win64_testConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/win64_testConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/win64_testConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/package/win64_testConfig.cmake
              ${CMAKE_BINARY_DIR}/package/win64_testConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/CompileForm.cmake
              ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake
              ${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64-x86_64.cmake
        DESTINATION ${package_dir})

# What a person needs beside the code: the licence, the guides and a whole
# example program to start from.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/win64_test)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/docs/form-language.md
              ${PROJECT_SOURCE_DIR}/docs/your-own-program.md
        DESTINATION ${doc_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tests/package/hello/ DESTINATION ${doc_dir}/hello)
