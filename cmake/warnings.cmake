# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O2 reports moves of std::variant members (a token pushed into a vector) as reads of
  # uninitialised memory, depending on what else the unit inlines; clang's analysis stays on.
  add_compile_options(-Wno-maybe-uninitialized)
endif()
if(ORVANE_WERROR)
  add_compile_options(-Werror)
endif()

if(ORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

if(MINGW)
  # One self-contained binary per deliverable: no MinGW runtime DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

# Native programs link with lld when the compiler can use it: the sanitized test, fuzz and benchmark
# programs are large, and the default linker spends many times lld's time on each of them.
if(NOT MINGW)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ORVANE_HAVE_LLD)
  if(ORVANE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
