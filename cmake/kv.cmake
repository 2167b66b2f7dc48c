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

# The game's code in a sanitizer Debug build is optimised lightly (-O1): the sanitizers keep every
# check and the frame pointer stays, and the game runs several times faster than unoptimised. The
# test, fuzz and benchmark programs' own files stay unoptimised: they run little code of their own
# and compile in half the time.
function(kv_optimised target)
  if(KV_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O1>)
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
  kv_optimised(${name})
endfunction()
