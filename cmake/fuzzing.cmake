# libFuzzer targets. They are built in the same clang build as the tests (the `linux` preset, which
# has AddressSanitizer and UndefinedBehaviorSanitizer on): the readers of untrusted bytes carry
# libFuzzer's coverage instrumentation, each fuzz target links libFuzzer, and CTest runs every target
# for a fixed number of iterations. GCC has no libFuzzer, so any other compiler leaves them out.
set(ORVANE_FUZZ_RUNS 20000 CACHE STRING "Iterations of each fuzz target in the test run")

if(ORVANE_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(STATUS "libFuzzer needs clang: the fuzz targets are not built with ${CMAKE_CXX_COMPILER_ID}")
  set(ORVANE_FUZZERS OFF)
endif()
if(ORVANE_FUZZERS AND NOT ORVANE_SANITIZE)
  message(FATAL_ERROR "ORVANE_FUZZERS needs ORVANE_SANITIZE: the fuzz targets run under the sanitizers")
endif()

# orvane_fuzz_instrument(<target>...): coverage instrumentation for the code the fuzz targets reach.
# Only the libraries get it; test programs need none, and the sanitizer runtime answers the coverage
# hooks in programs that do not link libFuzzer.
function(orvane_fuzz_instrument)
  if(ORVANE_FUZZERS)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

# orvane_add_fuzzer(<name> SOURCES ... [LIBS ...] [SEEDS <dir>...] [MAX_LEN <bytes>] [RUNS <n>])
# RUNS lowers the iterations of a target whose single run is costly (a whole read of a drawing).
function(orvane_add_fuzzer name)
  cmake_parse_arguments(F "" "MAX_LEN;RUNS" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT ORVANE_FUZZERS)
    return()
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 65536)
  endif()
  if(NOT F_RUNS OR F_RUNS GREATER ORVANE_FUZZ_RUNS)
    set(F_RUNS ${ORVANE_FUZZ_RUNS})
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # Compiled with the library's flags, so the target loads the library's precompiled header.
  orvane_reuse_library_pch(${name})
  if(ORVANE_TESTS)
    # A fresh, writable corpus folder per run; the seed folders are only read.
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus")
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     sh -c "rm -rf '${work}' && mkdir -p '${work}' && exec \"$0\" \"$@\""
                     "$<TARGET_FILE:${name}>"
                     -runs=${F_RUNS} -max_len=${F_MAX_LEN} -rss_limit_mb=2048
                     -malloc_limit_mb=1024 -timeout=60 -seed=1 "${work}" ${F_SEEDS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200 LABELS fuzz)
  endif()
endfunction()
