# Run by cmake --install before it copies the export files (Package.cmake).
# CMake's export file loads its files of each configuration with
#   file(GLOB _cmake_config_files "${CMAKE_CURRENT_LIST_DIR}/NAME-*.cmake")
# which takes the prefix's own [ ] * ? as a pattern: in a prefix holding
# them it finds none (every imported target without its location) or
# another folder's. The folder is escaped there first, in the build's copy
# that the install copies, so that an install over an older one sees the
# same file. Set before: _win64_test_exports (the build's Export folder)
# and _win64_test_export (the file's name).
set(_win64_test_plain [=[file(GLOB _cmake_config_files "${CMAKE_CURRENT_LIST_DIR}/]=])
set(_win64_test_escaped [=[string(REGEX REPLACE "([][*?])" "[\\1]" _cmake_config_files "${CMAKE_CURRENT_LIST_DIR}")
file(GLOB _cmake_config_files "${_cmake_config_files}/]=])
string(REGEX REPLACE "([][*?])" "[\\1]" _win64_test_pattern "${_win64_test_exports}")
file(GLOB_RECURSE _win64_test_files "${_win64_test_pattern}/${_win64_test_export}")
foreach(_win64_test_file IN LISTS _win64_test_files)
  file(READ "${_win64_test_file}" _win64_test_text)
  string(REPLACE "${_win64_test_plain}" "${_win64_test_escaped}" _win64_test_new "${_win64_test_text}")
  string(FIND "${_win64_test_new}" "${_win64_test_escaped}" _win64_test_at)
  if(_win64_test_at EQUAL -1 AND CMAKE_INSTALL_PREFIX MATCHES "[][*?]")
    # A CMake whose export file reads otherwise: refused, never half found.
    message(FATAL_ERROR "the prefix ${CMAKE_INSTALL_PREFIX} holds '${CMAKE_MATCH_0}', which this CMake's "
                        "export files take as a pattern: install into a prefix without [ ] * ?")
  endif()
  if(NOT _win64_test_new STREQUAL _win64_test_text)
    file(WRITE "${_win64_test_file}" "${_win64_test_new}")
  endif()
endforeach()
