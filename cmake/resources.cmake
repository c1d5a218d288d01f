# Resources from scripts, compiled by tools/rc into C++ data (see platform/resource_format.h).

# halvo_compile_resources(<script.rc> <output.cpp> [INCLUDE_DIRS <folders...>] [RC_FLAGS <flags...>])
# The rule that runs rc; headers and image files the script reads are tracked through a depfile.
function(halvo_compile_resources script output)
  cmake_parse_arguments(ARG "" "" "INCLUDE_DIRS;RC_FLAGS" ${ARGN})
  get_filename_component(script ${script} ABSOLUTE)
  set(includes)
  foreach(dir ${ARG_INCLUDE_DIRS})
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND includes -I ${dir})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND rc ${ARG_RC_FLAGS} ${includes} --depfile ${output}.d -o ${output} ${script}
    DEPENDS rc ${script}
    DEPFILE ${output}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
endfunction()

# halvo_add_language_library(<name> SCRIPT <script.rc> [OUTPUT_DIRECTORY <dir>] [INCLUDE_DIRS <folders...>]
#                            [RC_FLAGS <flags...>])
# A loadable module <name>.so that holds only the script's resources, loaded at run time by its
# name (setupenglish, setupgerman, ...). It links nothing.
function(halvo_add_language_library name)
  cmake_parse_arguments(ARG "" "SCRIPT;OUTPUT_DIRECTORY" "INCLUDE_DIRS;RC_FLAGS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp)
  halvo_compile_resources(${ARG_SCRIPT} ${out} INCLUDE_DIRS ${ARG_INCLUDE_DIRS} RC_FLAGS ${ARG_RC_FLAGS})
  add_library(${name} MODULE ${out})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
endfunction()

# halvo_add_program_resources(<target> SCRIPT <script.rc> [INCLUDE_DIRS <folders...>] [RC_FLAGS <flags...>])
# Builds a program's own resources into it; the null module handle then finds them. Works for
# targets of other folders too: the generated source lives in an object library made here.
function(halvo_add_program_resources target)
  cmake_parse_arguments(ARG "" "SCRIPT" "INCLUDE_DIRS;RC_FLAGS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  halvo_compile_resources(${ARG_SCRIPT} ${out} INCLUDE_DIRS ${ARG_INCLUDE_DIRS} RC_FLAGS ${ARG_RC_FLAGS})
  add_library(${target}_resources OBJECT ${out})
  target_include_directories(${target}_resources PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${target}_resources)
  # The table is looked up by its C name, so the program must export it.
  target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=halvo_resources")
endfunction()
