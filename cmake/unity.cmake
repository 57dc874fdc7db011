# orvane_unity(<target>...): compile a target's sources eight to a unit (CMake's unity build) when
# ORVANE_UNITY is ON. Nearly every source instantiates the same templates of the document model (the
# entity and object variants above all), or the same GoogleTest macros, which each unit then does
# once. Names private to a source must therefore be distinct across the target: a helper shared by
# several sources goes in a header, a private one gets a name of its own. With ORVANE_UNITY OFF every
# source is compiled alone, as a developer needs to build one file and tools read it from
# compile_commands.json.
function(orvane_unity)
  if(NOT ORVANE_UNITY)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endforeach()
endfunction()
