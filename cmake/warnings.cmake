# Warning flags for every C++ target of the project.
#
# -Werror is opt-in (VELK_WERROR): CI and scripts/test.sh turn it on so that
# no warning gets in, but a packager's compiler, or the same compiler at
# another optimisation level, may warn where ours does not, and that must not
# break their build.
option(VELK_WERROR "Treat compiler warnings as errors (CI and scripts/test.sh turn it on)" OFF)

if(MSVC)
  # cl and clang-cl. cl's /Wall is every warning it has, most of them about
  # the standard library's own headers; /W4 is its counterpart of -Wall
  # -Wextra. cl reads a source without a byte order mark in the ANSI code
  # page; the sources are UTF-8.
  set(VELK_WARNING_FLAGS /W4 /utf-8)
  if(VELK_WERROR)
    list(APPEND VELK_WARNING_FLAGS /WX)
  endif()
else()
  set(VELK_WARNING_FLAGS -Wall -Wextra)
  if(VELK_WERROR)
    list(APPEND VELK_WARNING_FLAGS -Werror)
    # GCC 12 at -O3 reports a memcpy that "may overlap" inside libstdc++ for
    # `"text" + std::string` (GCC bug 105651); it stays a warning there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      list(APPEND VELK_WARNING_FLAGS -Wno-error=restrict)
    endif()
  endif()
endif()

#   velk_target_warnings(TARGET...)
function(velk_target_warnings)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE ${VELK_WARNING_FLAGS})
  endforeach()
endfunction()
