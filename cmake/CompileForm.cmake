# compile_form(<target> <form> [HEADER <file>] [DEPENDS <file>...])
#
# Compiles the form description <form> (relative to the calling folder) with
# formc into a stored form that <target> registers at start-up:
# <binary dir>/<form's folder>/<stem>.cpp (the registration and the class's
# tables), <stem>_data.cpp (the stored form's bytes, which includes no
# header, so that a large form costs the compiler its bytes and nothing else)
# and <stem>.bin beside them, the stem made from the form file's whole name
# (unit1.form: unit1_form; a.b.form: a_2Eb_form; see _compile_form_file_stem).
# DEPENDS names the files the form reads (its pictures).
#
# Mistakes against the classes stop the build at the form's own place,
# <form>:line:column: message:
#   - formc checks every child's class, property and value against the
#     library's classes, as the program will load them;
#   - the registration, and the form class's StaticClass() made from the
#     form, are compiled after the header that declares the class (HEADER,
#     else the form's name with .h for .form, beside it), and check that the
#     class is a form with a public field for every child and a public
#     handler for every event the form binds.
#
# <target> may be the program, an object library or a static library: in a
# static library the registration goes to an object library,
# <target>_forms, that every program linking <target> links whole, so that
# the linker cannot drop it. A shared library is refused: the GUI library is
# static, and a DLL would hold a class registry of its own.
#
# In the host build of this project the forms are also loaded into their
# classes: a checker linked with <target> (<target>_form_check) loads every
# form of the target on the in-memory back end as part of the build.
#
# formc is the build's own target where it builds one (this project's build
# on the machine it builds for); an installed package's win64_test::formc
# (find_package(win64_test)); else, in the cross build of this project, the
# host build's formc: -DFORMC=<path>.

# The stem of the files made from the form file <name>: its bytes other
# than letters and digits as _XX (hex), so that any file name makes a name
# C++, the shell and the build tools take as it is, and no two form files
# make one; a final ".form" as "_form" ("unit1.form": unit1_form).
function(_compile_form_file_stem name out)
  set(stem "")
  set(suffix "")
  if(name MATCHES "^(.+)\\.form$")
    set(name "${CMAKE_MATCH_1}")
    set(suffix "_form")
  endif()
  string(LENGTH "${name}" length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${name}" ${i} 1 byte)
    if(byte MATCHES "^[A-Za-z0-9]$")
      string(APPEND stem "${byte}")
    else()
      string(HEX "${byte}" hex)
      string(TOUPPER "${hex}" hex)
      string(APPEND stem "_${hex}")
    endif()
  endforeach()
  set(${out} "${stem}${suffix}" PARENT_SCOPE)
endfunction()

# The #include line that names <path> as it is: in quotes, or in angle
# brackets where it holds a quote; every "??" split by a line splice, so
# that no trigraph is read in it. Empty for a path no #include can name.
function(_compile_form_include path out)
  set(${out} "" PARENT_SCOPE)
  string(FIND "${path}" "\n" line_break)
  string(FIND "${path}" "\\" backslash)
  if(NOT line_break EQUAL -1 OR NOT backslash EQUAL -1)
    return()
  endif()
  string(FIND "${path}" "\"" quote)
  if(quote EQUAL -1)
    set(open "\"")
    set(close "\"")
  elseif(path MATCHES ">")
    return()
  else()
    set(open "<")
    set(close ">")
  endif()
  while(path MATCHES "[?][?]")
    string(REPLACE "??" "?\\\n?" path "${path}")
  endwhile()
  set(${out} "#include ${open}${path}${close}" PARENT_SCOPE)
endfunction()

# The class the form's root object names (<class>, empty when the form
# does not start with "object NAME: CLASS" on one line of bare names), and
# its place, <form>:line:column.
function(_compile_form_root_class form class place)
  set(${class} "" PARENT_SCOPE)
  file(STRINGS ${form} lines LIMIT_COUNT 1 REGEX "^[ \t]*object[ \t]")
  file(STRINGS ${form} all_lines)
  if(NOT lines MATCHES "^([ \t]*object[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*:[ \t]*)([A-Za-z_][A-Za-z0-9_]*)[ \t]*(#.*)?$")
    return()
  endif()
  string(LENGTH "${CMAKE_MATCH_1}" before)
  set(found "${CMAKE_MATCH_2}")
  list(FIND all_lines "${lines}" index)
  math(EXPR line "${index} + 1")
  math(EXPR column "${before} + 1")
  set(${class} ${found} PARENT_SCOPE)
  set(${place} "${form}:${line}:${column}" PARENT_SCOPE)
endfunction()

function(compile_form target form)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "HEADER" "DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "compile_form(${target} ${form}): unknown arguments ${arg_UNPARSED_ARGUMENTS} "
                        "(compile_form(<target> <form> [HEADER <file>] [DEPENDS <file>...]))")
  endif()
  get_target_property(target_type ${target} TYPE)
  if(NOT target_type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
    message(FATAL_ERROR "compile_form(${target} ${form}): ${target} is a ${target_type}; a form goes into the "
                        "program, an object library or a static library. The GUI library is static: a shared "
                        "library would hold its own copy of the class registry and the Application, apart from "
                        "the program's, and its forms would never be found.")
  endif()
  get_filename_component(form_path ${form} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH form_relative ${CMAKE_CURRENT_SOURCE_DIR} ${form_path})
  get_filename_component(form_folder ${form_relative} DIRECTORY)
  get_filename_component(form_file_name ${form_path} NAME)
  _compile_form_file_stem(${form_file_name} form_stem)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${form_folder})
  set(out_cpp ${out_dir}/${form_stem}.cpp)
  set(out_bin ${out_dir}/${form_stem}.bin)
  set(out_data ${out_dir}/${form_stem}_data.cpp)
  set(out_checked ${out_dir}/${form_stem}_checked.cpp)
  if(arg_HEADER)
    get_filename_component(header ${arg_HEADER} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    get_filename_component(form_dir ${form_path} DIRECTORY)
    get_filename_component(form_base ${form_path} NAME_WLE)
    set(header ${form_dir}/${form_base}.h)
  endif()
  if(NOT EXISTS ${header})
    message(FATAL_ERROR "compile_form(${target} ${form}): no header ${header}: name the header that declares "
                        "the form's class with HEADER <file>")
  endif()
  _compile_form_include(${header} include_header)
  if(NOT include_header)
    message(FATAL_ERROR "compile_form(${target} ${form}): the header's path ${header} holds a line break, a "
                        "backslash, or both '\"' and '>', which no #include can name: rename it or its folder")
  endif()

  # One form per class in a target: the class named by the form's first
  # line, as the form stands at configure time (a later edit that makes two
  # is stopped by the linker, where both define the class's StaticClass()).
  _compile_form_root_class(${form_path} form_class form_class_place)
  if(form_class)
    get_property(classes TARGET ${target} PROPERTY COMPILED_FORM_CLASSES)
    list(FIND classes ${form_class} known)
    if(NOT known EQUAL -1)
      get_property(places TARGET ${target} PROPERTY COMPILED_FORM_CLASS_PLACES)
      list(GET places ${known} first_place)
      message(FATAL_ERROR "${form_class_place}: error: a second form for class ${form_class} in ${target}; the "
                          "first is ${first_place}: give each form a class of its own")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY COMPILED_FORM_CLASSES ${form_class})
    set_property(TARGET ${target} APPEND PROPERTY COMPILED_FORM_CLASS_PLACES "${form_class_place}")
  endif()

  # The path, not the target's name, in the command: a cross build would
  # run a target it names under its emulator. Each form depends on formc
  # too: a new formc may store a form otherwise.
  if(TARGET formc)
    set(formc_command $<TARGET_FILE:formc>)
    set(formc_dependency formc)
  elseif(TARGET win64_test::formc)
    set(formc_command $<TARGET_FILE:win64_test::formc>)
    set(formc_dependency $<TARGET_FILE:win64_test::formc>)
  else()
    set(FORMC "" CACHE FILEPATH "formc built for the build machine")
    if(NOT FORMC)
      message(FATAL_ERROR "compile_form(${target} ${form}) needs formc for the machine that builds: "
                          "find_package(win64_test) from a prefix formc is installed in, or -DFORMC=<its path>")
    endif()
    set(formc_command ${FORMC})
    set(formc_dependency ${FORMC})
  endif()

  add_custom_command(
    OUTPUT ${out_cpp} ${out_data} ${out_bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${formc_command} ${form_path} --stream ${out_bin} --cpp ${out_cpp} --data ${out_data}
    DEPENDS ${form_path} ${arg_DEPENDS} ${formc_dependency}
    COMMENT "Compiling the stored form ${form_relative}"
    VERBATIM)
  # The registration after the class's header, with its checks of the class.
  file(CONFIGURE OUTPUT ${out_checked} @ONLY CONTENT
"// Generated by compile_form(): the stored form's registration and its
// class's StaticClass(), compiled after the header of the class.
@include_header@
#include \"@form_stem@.cpp\"
")
  set_source_files_properties(${out_cpp} PROPERTIES HEADER_FILE_ONLY ON)
  set_source_files_properties(${out_checked} PROPERTIES OBJECT_DEPENDS ${out_cpp})
  if(target_type STREQUAL "STATIC_LIBRARY")
    # An archive member nothing refers to is left out of the program: the
    # registrations are linked as objects by whatever links the library.
    set(forms ${target}_forms)
    if(NOT TARGET ${forms})
      add_library(${forms} OBJECT)
      # Compiled as the library's own sources are, with what it uses.
      target_include_directories(${forms} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
      target_compile_definitions(${forms} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
      target_compile_options(${forms} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
      target_compile_features(${forms} PRIVATE cxx_std_20)
      target_link_libraries(${forms} PRIVATE ${target})
      set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES_DIRECT ${forms})
    endif()
    target_sources(${forms} PRIVATE ${out_checked} ${out_cpp} ${out_data})
  else()
    target_sources(${target} PRIVATE ${out_checked} ${out_cpp} ${out_data})
  endif()

  if(CMAKE_CROSSCOMPILING OR NOT TARGET form_check_main)
    return()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY COMPILED_FORMS ${form_path})
  set_property(TARGET ${target} APPEND PROPERTY COMPILED_FORM_DEPENDS ${form_path} ${arg_DEPENDS})
  set(checker ${target}_form_check)
  if(TARGET ${checker})
    return()  # made by the first form of the target; it checks them all
  endif()
  add_executable(${checker})
  get_target_property(target_type ${target} TYPE)
  if(target_type STREQUAL "STATIC_LIBRARY")
    # Every module, so that every registration runs.
    target_link_libraries(${checker} PRIVATE form_check_main "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>" gui_headless)
  else()
    target_link_libraries(${checker} PRIVATE form_check_main ${target} gui_headless)
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${checker}.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${checker} "$<TARGET_PROPERTY:${target},COMPILED_FORMS>"
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checker} "$<TARGET_PROPERTY:${target},COMPILED_FORM_DEPENDS>"
    COMMENT "Checking the stored forms of ${target} against their classes"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${target}_forms_checked ALL DEPENDS ${stamp})
endfunction()
