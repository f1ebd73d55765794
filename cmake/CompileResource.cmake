# Compiles one resource script with windres from the script's own folder, by
# its bare name, so that no path reaches windres's own argument splitter:
#   cmake -Drc=<windres> -Dsource=<script> -Dobject=<object> -P CompileResource.cmake
# The build's resource rule (CMAKE_RC_COMPILE_OBJECT) runs it; a relative
# object is taken from the folder the build runs it in.
foreach(name rc source object)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "CompileResource.cmake: -D${name}=... is missing")
  endif()
endforeach()
cmake_path(ABSOLUTE_PATH source NORMALIZE)
cmake_path(ABSOLUTE_PATH object NORMALIZE)
cmake_path(GET source PARENT_PATH folder)
cmake_path(GET source FILENAME script)
execute_process(COMMAND ${rc} -O coff --use-temp-file ${script} ${object}
                WORKING_DIRECTORY ${folder} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${rc} could not compile ${source} (${status})")
endif()
