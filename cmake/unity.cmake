# orvane_unity(<target>...): compile a target's sources several to a unit (CMake's unity build) when
# ORVANE_UNITY is ON. Nearly every source instantiates the same templates of the document model (the
# entity and object variants above all), or the same GoogleTest macros, which each unit then does
# once. Names private to a source must therefore be distinct across the target: a helper shared by
# several sources goes in a header, a private one gets a name of its own. With ORVANE_UNITY OFF every
# source is compiled alone, as a developer needs to build one file and tools read it from
# compile_commands.json.
#
# The size of a unit follows what the shared work costs. With clang the precompiled header below
# takes the parsing and instantiating of the shared headers out of every unit, and eight sources to
# a unit keep both cores busy to the end. GCC has no such help: it instantiates and optimises the
# same variant code in every unit, so it compiles sixteen sources to a unit (a quarter less work
# than twice eight).
function(orvane_unity)
  if(NOT ORVANE_UNITY)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(batch 8)
  else()
    set(batch 16)
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endforeach()
endfunction()

# Precompiled headers, with clang and the unity build only (with ORVANE_UNITY OFF every source still
# compiles from its own includes alone). A unit of the library or of a test suite spends most of its
# front end on the same headers: the document model, whose entity and object variants instantiate
# the same visitors in every unit, and GoogleTest. Compiled once into a precompiled header, where
# clang also instantiates their templates, they are loaded by every unit instead: a unit then costs
# about half. GCC's precompiled header saves nothing measurable on these units (it instantiates the
# templates in every unit all the same, and loading its header costs what parsing did), so the MinGW
# builds do without.
if(ORVANE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ORVANE_PCH ON)
else()
  set(ORVANE_PCH OFF)
endif()
#
# ORVANE_LIBRARY_PCH: the headers of the library's own precompiled header, which the programs built
# with the library's flags (fuzz targets, benchmarks) load too.
set(ORVANE_LIBRARY_PCH
    <algorithm> <cstddef> <cstdint> <cstring> <functional> <map> <memory> <optional> <span> <string>
    <string_view> <unordered_map> <utility> <variant> <vector>
    "${PROJECT_SOURCE_DIR}/korvidan/document/document.h")

# orvane_library_pch(<target>): gives the library target its precompiled header.
function(orvane_library_pch target)
  if(ORVANE_PCH)
    target_precompile_headers(${target} PRIVATE ${ORVANE_LIBRARY_PCH})
  endif()
endfunction()

# orvane_reuse_library_pch(<target>...): programs compiled with exactly the library's flags (a
# precompiled header is only valid for the flags it was made with) load the library's header.
function(orvane_reuse_library_pch)
  if(ORVANE_PCH)
    foreach(target IN LISTS ARGN)
      target_precompile_headers(${target} REUSE_FROM korvidan)
    endforeach()
  endif()
endfunction()
