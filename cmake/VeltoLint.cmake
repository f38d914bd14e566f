# velto_add_lint_tests(): the C++ lint as CTest tests, so that `make test` fails on it.
#   format_cpp  clang-format --dry-run --Werror over our C++ files
#   lint_cpp    clang-tidy over our sources of this build's compile_commands.json that differ from
#               the branch VELTO_LINT_BASE (directly or through a header), VELTO_LINT_JOBS files at
#               a time; every source when VELTO_LINT_BASE is empty
# What is on the base branch passed the whole clang-tidy run before it landed (.ci/run runs it over
# every source); a cold run over the whole tree costs about half an hour of CPU, more than all the
# other tests together, so make test checks what a change can have broken. `make lint` checks all.
# Both run scripts/lint.sh, which `make lint` runs too. The web UI's lint (lint_ui) is registered
# with the other web UI tests in apps/ui.
# clang-tidy is the longest test by far: it is started first and given every core, and it claims
# only two of ctest's slots, so the short tests fill the cores it leaves idle while it waits on a
# file's parse.
cmake_host_system_information(RESULT velto_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(VELTO_LINT_JOBS ${velto_cores} CACHE STRING "Files clang-tidy checks at a time in the lint_cpp test")
set(VELTO_LINT_BASE main CACHE STRING
    "lint_cpp checks the sources that differ from this git branch (empty: every source)")

function(velto_add_lint_tests)
  find_program(VELTO_CLANG_FORMAT_EXECUTABLE clang-format)
  find_program(VELTO_CLANG_TIDY_EXECUTABLE clang-tidy)
  find_program(VELTO_BASH_EXECUTABLE bash REQUIRED)
  set(lint ${PROJECT_SOURCE_DIR}/scripts/lint.sh)
  if(VELTO_CLANG_FORMAT_EXECUTABLE)
    add_test(NAME format_cpp COMMAND ${VELTO_BASH_EXECUTABLE} ${lint} format-cpp
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(format_cpp PROPERTIES TIMEOUT 300)
  else()
    message(WARNING "clang-format not found: the format_cpp test is not registered")
  endif()
  if(VELTO_CLANG_TIDY_EXECUTABLE)
    set(since)
    if(VELTO_LINT_BASE)
      set(since --changed-since ${VELTO_LINT_BASE})
    endif()
    add_test(NAME lint_cpp
             COMMAND ${VELTO_BASH_EXECUTABLE} ${lint} --build ${PROJECT_BINARY_DIR}
                     -j ${VELTO_LINT_JOBS} ${since} tidy-cpp
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(lint_cpp PROPERTIES TIMEOUT 1800 PROCESSORS 2 COST 100000)
  else()
    message(WARNING "clang-tidy not found: the lint_cpp test is not registered")
  endif()
endfunction()
