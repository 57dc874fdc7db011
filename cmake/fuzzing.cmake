# libFuzzer targets. GCC has no libFuzzer, so the `linux` preset builds them in a nested build with
# Debian's clang (ORVANE_FUZZ) and runs each one for a fixed number of iterations as a CTest test.
set(ORVANE_FUZZ_RUNS 20000 CACHE STRING "Iterations of each fuzz target in the test run")

if(ORVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g1 -O1)
  add_link_options(-fsanitize=address,undefined)
elseif(ORVANE_FUZZERS)
  find_program(ORVANE_CLANG NAMES clang++-19)
  find_program(ORVANE_CLANG_C NAMES clang-19)
  if(ORVANE_CLANG AND ORVANE_CLANG_C)
    include(ExternalProject)
    set(ORVANE_FUZZ_BINARY_DIR "${CMAKE_BINARY_DIR}/fuzzers")
    ExternalProject_Add(orvane_fuzzers
      SOURCE_DIR "${CMAKE_SOURCE_DIR}"
      BINARY_DIR "${ORVANE_FUZZ_BINARY_DIR}"
      CMAKE_ARGS -G Ninja
                 -DCMAKE_BUILD_TYPE=Debug
                 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
                 -DCMAKE_CXX_COMPILER=${ORVANE_CLANG}
                 -DCMAKE_C_COMPILER=${ORVANE_CLANG_C}
                 -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_WERROR=OFF
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      USES_TERMINAL_BUILD ON)
  else()
    message(STATUS "clang++-19 not found: the fuzz targets are not built")
    set(ORVANE_FUZZERS OFF)
  endif()
endif()

# orvane_add_fuzzer(<name> SOURCES ... [LIBS ...] [SEEDS <dir>...] [MAX_LEN <bytes>])
function(orvane_add_fuzzer name)
  cmake_parse_arguments(F "" "MAX_LEN" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 65536)
  endif()
  if(ORVANE_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(ORVANE_FUZZERS AND ORVANE_TESTS)
    # A fresh, writable corpus folder per run; the seed folders are only read.
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus")
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     sh -c "rm -rf '${work}' && mkdir -p '${work}' && exec \"$0\" \"$@\""
                     "${ORVANE_FUZZ_BINARY_DIR}/fuzz/${name}"
                     -runs=${ORVANE_FUZZ_RUNS} -max_len=${F_MAX_LEN} -rss_limit_mb=2048
                     -malloc_limit_mb=1024 -timeout=60 -seed=1 "${work}" ${F_SEEDS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200 LABELS fuzz)
  endif()
endfunction()
