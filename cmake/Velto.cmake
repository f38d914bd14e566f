# Shared build rules for the project's libraries, tests, benchmarks and fuzzers.

# Warnings as errors for our own code only.
add_library(velto_warnings INTERFACE)
target_compile_options(velto_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wno-error=deprecated-declarations)
# Under clang the locks' annotations (velto/base/thread_annotations.hpp) are checked too.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(velto_warnings INTERFACE -Wthread-safety)
endif()
# GCC 12 at -O3 reports `"literal" + std::string` as an overlapping memcpy or a copy out of
# bounds that cannot happen (known false positives of its -Wrestrict and -Warray-bounds after
# inlining), and a record whose member sits in a base class, built from empty braces, as a read
# of an uninitialised string (-Wmaybe-uninitialized). In optimised GCC builds they stay warnings,
# not errors; every other build keeps them errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_options(velto_warnings INTERFACE -Wno-error=restrict -Wno-error=array-bounds
                                                  -Wno-error=stringop-overflow
                                                  -Wno-error=maybe-uninitialized)
endif()

if(VELTO_SANITIZE)
  add_compile_options(-fsanitize=${VELTO_SANITIZE} -fno-omit-frame-pointer)
  # GCC's flow analysis under the sanitizers reports std::optional<std::string>
  # copies as maybe-uninitialized, and at -O1 `std::string(…) + "literal"` as a copy out of
  # bounds (GCC 12's -Warray-bounds/-Wrestrict false positives after inlining, like the one
  # of its Release builds above); the plain build keeps those warnings errors.
  add_compile_options(-Wno-error=maybe-uninitialized -Wno-error=array-bounds -Wno-error=restrict
                      -Wno-error=stringop-overflow)
  if(VELTO_SANITIZE STREQUAL "thread")
    # Boost.Asio uses atomic_thread_fence, which GCC warns about under TSan.
    add_compile_options(-Wno-error=tsan)
  endif()
  add_link_options(-fsanitize=${VELTO_SANITIZE})
endif()
if(VELTO_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

set_property(GLOBAL PROPERTY VELTO_LIBRARIES "")

# velto_library(<target> [DEPS public deps...] [PRIVATE_DEPS private deps...])
# Sources: src/**/*.cpp; public headers: include/. Tests: tests/*_test.cpp become
# one GoogleTest executable <target>_tests registered with CTest.
function(velto_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} velto_warnings)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELTO_LIBRARIES ${target})

  if(VELTO_BUILD_TESTS AND NOT VELTO_FUZZ)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    if(tests)
      add_executable(${target}_tests ${tests})
      target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                         ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_DEPS}
                            GTest::gtest_main GTest::gmock velto_warnings)
      # Committed data files are found from the source tree, wherever the test runs.
      target_compile_definitions(${target}_tests PRIVATE VELTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                           PROPERTIES TIMEOUT 600)
    endif()
  endif()
endfunction()

# velto_version: the generated header velto/version.hpp (velto::kVersion), from project().
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.hpp.in
               ${PROJECT_BINARY_DIR}/generated/include/velto/version.hpp @ONLY)
add_library(velto_version INTERFACE)
target_include_directories(velto_version INTERFACE ${PROJECT_BINARY_DIR}/generated/include)

# velto_add_test_program_targets(): called once at the end of the top-level CMakeLists.txt, when
# every test program is defined. The CI's sanitizer and Debug builds build these instead of
# everything (no application, rigs of the page and end-to-end tests, X probes or benchmarks):
#   velto_test_programs         every C++ test program: the executables named *_tests, and the
#                               programs a test script drives (global property VELTO_TEST_PROGRAMS)
#   velto_thread_test_programs  those of them whose sources hold a test of one of the suites in
#                               VELTO_THREAD_TEST_SUITES (a list; the CI's ThreadSanitizer build)
set(VELTO_THREAD_TEST_SUITES "" CACHE STRING
    "GoogleTest suites that velto_thread_test_programs builds the test programs of")
function(velto_add_test_program_targets)
  if(NOT VELTO_BUILD_TESTS OR VELTO_FUZZ)
    return()
  endif()
  velto_pch_collect_targets(targets ${PROJECT_SOURCE_DIR})
  get_property(programs GLOBAL PROPERTY VELTO_TEST_PROGRAMS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "_tests$")
      list(APPEND programs ${target})
    endif()
  endforeach()
  add_custom_target(velto_test_programs)
  add_dependencies(velto_test_programs ${programs})

  add_custom_target(velto_thread_test_programs)
  if(NOT VELTO_THREAD_TEST_SUITES)
    return()
  endif()
  list(JOIN VELTO_THREAD_TEST_SUITES "|" suites)
  foreach(program ${programs})
    get_target_property(sources ${program} SOURCES)
    get_target_property(source_dir ${program} SOURCE_DIR)
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      file(STRINGS ${source} hits REGEX "^ *(TEST|TEST_F|TEST_P|TYPED_TEST)\\((${suites}),"
           LIMIT_COUNT 1)
      if(hits)
        add_dependencies(velto_thread_test_programs ${program})
        break()
      endif()
    endforeach()
  endforeach()
endfunction()
