# Helpers shared by every directory of the build.

# halvo_add_tests(<name> LABEL <label> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable; each test case becomes a CTest test with the label.
function(halvo_add_tests name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT HALVO_TESTS OR NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE halvo_defaults ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# halvo_glob_tests(<name> <dir> LABEL <label> LIBS <libs...>): every <dir>/tests/*.cpp.
function(halvo_glob_tests name dir)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  halvo_add_tests(${name} LABEL ${ARG_LABEL} SOURCES ${sources} LIBS ${ARG_LIBS})
  if(TARGET ${name})
    target_compile_definitions(${name} PRIVATE HALVO_TEST_DATA="${dir}/tests/data")
  endif()
endfunction()
