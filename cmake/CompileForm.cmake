# compile_form(<target> <form> [DEPENDS <file>...])
#
# Compiles the form description <form> (relative to the calling folder) with
# formc into a stored form that <target> registers at start-up:
# <binary dir>/<form's folder>/<name>_form.cpp, added to <target>, and
# <name>_form.bin beside it. DEPENDS names the files the form reads (its
# pictures).
#
# In the host build the forms are also checked against their classes: a
# checker linked with <target> (<target>_form_check) loads every form of the
# target into its class on the in-memory back end as part of the build, and
# fails it with <form>:line:column: message for a property the class does not
# have, a handler it does not publish, a value it does not take.
#
# formc is the host build's own target there; an installed package's
# win64_test::formc (find_package(win64_test)); else, in the cross build of
# this project, the host build's formc: -DFORMC=<path>. Where the form check
# is not at hand (the cross build, an installed package), forms are compiled
# only.

function(compile_form target form)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  get_filename_component(form_path ${form} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH form_relative ${CMAKE_CURRENT_SOURCE_DIR} ${form_path})
  get_filename_component(form_folder ${form_relative} DIRECTORY)
  get_filename_component(form_name ${form_path} NAME_WE)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${form_folder})
  set(out_cpp ${out_dir}/${form_name}_form.cpp)
  set(out_bin ${out_dir}/${form_name}_form.bin)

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
      message(FATAL_ERROR "The cross build needs -DFORMC=<host build>/tools/formc/formc")
    endif()
    set(formc_command ${FORMC})
    set(formc_dependency ${FORMC})
  endif()

  add_custom_command(
    OUTPUT ${out_cpp} ${out_bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${formc_command} ${form_path} --stream ${out_bin} --cpp ${out_cpp}
    DEPENDS ${form_path} ${arg_DEPENDS} ${formc_dependency}
    COMMENT "Compiling the stored form ${form_relative}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_cpp})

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
