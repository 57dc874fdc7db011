# Test suites: GoogleTest from Debian. Natively the installed libgtest-dev; for MinGW the sources of
# Debian's googletest package, built with the cross compiler. Cross-built tests run through
# CMAKE_CROSSCOMPILING_EMULATOR (Wine, see cmake/wine-run.sh).
if(ORVANE_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    # Debian's sources are built with our warning flags; they are not ours to fix. They are test code,
    # optimised as the test programs are (orvane_test_code_options).
    foreach(t gtest gtest_main gmock gmock_main)
      if(TARGET ${t})
        target_compile_options(${t} PRIVATE -w -Og)
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

# The test programs' precompiled header (see cmake/unity.cmake): GoogleTest and the library's header
# set, made once by a target of its own with the test programs' flags and loaded by every test unit.
if(ORVANE_TESTS AND ORVANE_PCH)
  set(pch_source "${CMAKE_BINARY_DIR}/orvane_test_pch.cpp")
  file(CONFIGURE OUTPUT "${pch_source}" CONTENT "// The test programs' precompiled header is made with this unit.\n")
  add_library(orvane_test_pch OBJECT "${pch_source}")
  target_link_libraries(orvane_test_pch PRIVATE korvidan GTest::gtest)
  target_precompile_headers(orvane_test_pch PRIVATE <gtest/gtest.h> ${ORVANE_LIBRARY_PCH})
  if(MINGW)
    target_compile_options(orvane_test_pch PRIVATE -Og)
  else()
    target_compile_options(orvane_test_pch PRIVATE -O0)
  endif()
endif()

# orvane_test_code_options(<target>): test programs are compiled without optimisation. They spend
# their time in the library, which keeps its own flags, while optimising the test code (GoogleTest's
# macros, the records' copies and comparisons expanded in every file) is a large part of the build.
# MinGW's GCC 12 at -O0 emits its own copy of std::type_info::operator==, which then collides with
# the one in the static libstdc++; -Og inlines it, and costs less than -O0 (which emits every inline
# function) and -O1.
function(orvane_test_code_options target)
  # Test files of one suite are compiled a few at a time in one unit: they share the same heavy
  # headers (GoogleTest, the document model), which are then parsed and instantiated once per unit.
  # Each test file keeps its helpers in a namespace named after the file, so they never meet.
  # The options here and those of orvane_test_pch stay the same: the precompiled header holds for them.
  orvane_unity(${target})
  if(MINGW)
    target_compile_options(${target} PRIVATE -Og)
  else()
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(TARGET orvane_test_pch)
    target_precompile_headers(${target} REUSE_FROM orvane_test_pch)
  endif()
endfunction()

# orvane_add_test(<name> SOURCES ... [LIBS ...])
# One test executable per module test file (or small group), registered with CTest.
function(orvane_add_test name)
  if(NOT ORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  orvane_test_code_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} orvane_testing GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  if(CMAKE_CROSSCOMPILING)
    # Under Wine a program that dies of an unhandled exception can still exit with 0: a suite passes
    # only when GoogleTest reached its summary and reported no failure.
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "\\[  PASSED  \\]"
                                            FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  endif()
endfunction()

# orvane_add_test_folder(<name> [LIBS ...])
# One test executable made of every *_test.cpp of the current folder and its sub-folders.
function(orvane_add_test_folder name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  list(SORT sources)
  orvane_add_test(${name} SOURCES ${sources} LIBS ${T_LIBS})
endfunction()
