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

# A build on Windows itself installs both parts. Each export file's search
# for its configurations' files is made to take the prefix's folder as it
# is, whatever it holds (ExportGlob.cmake), in the build's copy before the
# install copies it.
foreach(part library tools)
  if((part STREQUAL "library" AND TARGET gui_win32) OR (part STREQUAL "tools" AND TARGET formc))
    install(CODE "set(_win64_test_exports [=[${CMAKE_BINARY_DIR}/CMakeFiles/Export]=])
                  set(_win64_test_export win64_test-${part}.cmake)")
    install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ExportGlob.cmake)
    install(EXPORT win64_test_${part} NAMESPACE win64_test:: DESTINATION ${package_dir}
            FILE win64_test-${part}.cmake)
  endif()
endforeach()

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
