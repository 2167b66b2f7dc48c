# Shared helpers for the project's targets.

# Warnings as errors for our own code. GCC's flow-based string and bounds warnings depend on
# the optimiser's inlining and give false alarms at -O3: they stay warnings there.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      -Wno-error=stringop-truncation -Wno-error=stringop-overflow -Wno-error=array-bounds
      -Wno-error=restrict)
  endif()
endfunction()

# A library made of every .cpp under a folder (recursively, minus EXCLUDE globs).
# Usage: kv_library(name DIR dir [EXCLUDE pattern...] [DEPS target...])
function(kv_library name)
  cmake_parse_arguments(KV "" "DIR" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE src CONFIGURE_DEPENDS ${KV_DIR}/*.cpp)
  foreach(pattern IN LISTS KV_EXCLUDE)
    list(FILTER src EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT src)
    set(src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${KV_DEPS})
  kv_warnings(${name})
endfunction()
