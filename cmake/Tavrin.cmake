# Shared build helpers.

# Warnings stop the developers' and CI's builds; the release build that
# scripts/run makes on a user's machine, with whatever compiler it has, only
# prints them.
option(TAVRIN_WARNINGS_AS_ERRORS "Treat compiler warnings in the project's own code as errors" ON)

# Warnings and sanitizer flags for the project's own targets.
function(tavrin_target_defaults target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TAVRIN_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The product's own code (not tests, benchmarks or build-time tools). The
# sanitizer build compiles it with light optimisation, test code staying at
# -O0: the end-to-end tests draw whole windows with the software rasterizer
# and run the extension's pixel work, which at -O0 under the sanitizers took
# about five times as long and most of the suite's time.
function(tavrin_product_optimisation target)
  if(TAVRIN_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()
function(tavrin_product_defaults target)
  tavrin_target_defaults(${target})
  tavrin_product_optimisation(${target})
endfunction()

# Link with lld where the toolchain has it: it links the large test programs
# in half the time of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TAVRIN_HAVE_LLD)
if(TAVRIN_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(TAVRIN_SANITIZE)
  # Line tables are all a sanitizer report needs, and full debug information
  # makes every compile and link of the test build slower.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
  add_link_options(-fsanitize=address,undefined)
  # Position-independent test programs carry about 100 MB of relative
  # relocations each for the sanitizers' static data; fixed-address programs
  # carry none, which saves about a third of the build folder.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# Fuzz build (clang): the libraries linked into the fuzz targets are compiled
# with coverage for libFuzzer (see fuzz/CMakeLists.txt).
option(TAVRIN_FUZZ_INSTRUMENT "Instrument the fuzz targets' libraries for libFuzzer (clang fuzz build)" OFF)
if(TAVRIN_FUZZ_INSTRUMENT AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TAVRIN_FUZZ_INSTRUMENT needs clang")
endif()

# Collects the .cpp files below a folder, leaving out any path matching one of
# the EXCLUDE regular expressions.
function(tavrin_glob_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${pattern}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Adds every direct sub-folder of the current source folder that has a
# CMakeLists.txt, so new parts plug in without editing a shared list.
macro(tavrin_add_child_folders)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
