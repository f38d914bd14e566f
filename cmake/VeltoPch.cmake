# Precompiled headers for the builds that compile everything from scratch each time (the CI's
# sanitizer, Debug and Release builds): the headers every file reparses, the standard library,
# GoogleTest and above all Boost.Asio/Beast (several seconds of parsing per file that reaches
# them), are parsed once per target instead of once per file.
#
# velto_precompile_headers()
#   Called once at the end of the top-level CMakeLists.txt. With VELTO_PCH on, every C++ library
#   and executable of ours with at least three sources gets a precompiled header of
#     - the standard headers most of our files include;
#     - GoogleTest and GoogleMock when it links GTest;
#     - Boost.Asio (the runtime kit's and the LAN server's parts) when it links the shell layer
#       or the LAN server, or includes Boost itself; Boost.Beast when it links the LAN server.
#   The header is included ahead of every source of the target, so it holds only system headers,
#   which define nothing a source could need to set up first. Off by default: the edit loop has
#   ccache, and clang-tidy reads the default build's compile commands.

option(VELTO_PCH "Precompile the standard, GoogleTest and Boost headers per target (CI builds)"
       OFF)

set(VELTO_PCH_STD_HEADERS
    <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstring> <filesystem> <fstream>
    <functional> <future> <limits> <map> <memory> <mutex> <optional> <set> <span> <string>
    <string_view> <system_error> <thread> <utility> <variant> <vector>)
set(VELTO_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)
set(VELTO_PCH_ASIO_HEADERS
    <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp> <boost/asio/detached.hpp>
    <boost/asio/executor_work_guard.hpp> <boost/asio/experimental/awaitable_operators.hpp>
    <boost/asio/experimental/concurrent_channel.hpp> <boost/asio/io_context.hpp>
    <boost/asio/post.hpp> <boost/asio/steady_timer.hpp> <boost/asio/this_coro.hpp>
    <boost/asio/thread_pool.hpp> <boost/asio/use_awaitable.hpp> <boost/asio/ip/tcp.hpp>
    <boost/asio/as_tuple.hpp> <boost/asio/strand.hpp>)
set(VELTO_PCH_BEAST_HEADERS <boost/beast/core.hpp> <boost/beast/http.hpp>
    <boost/beast/websocket.hpp>)

# The build-system targets of <dir> and of every folder below it, into <out>.
function(velto_pch_collect_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    velto_pch_collect_targets(sub ${subdir})
    list(APPEND targets ${sub})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every target <target> links, directly or through the libraries it links, into <out>.
function(velto_pch_link_closure out target)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link ${links})
      # A static library's private links show up as $<LINK_ONLY:name>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(velto_precompile_headers)
  if(NOT VELTO_PCH)
    return()
  endif()
  velto_pch_collect_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|MODULE_LIBRARY)$")
      continue()
    endif()
    # Our own C++ sources only (not the generated tables of embedded pages).
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_BINARY_DIR}/")
    list(LENGTH sources count)
    if(count LESS 3)
      continue()
    endif()
    velto_pch_link_closure(closure ${target})
    set(headers ${VELTO_PCH_STD_HEADERS})
    if(closure MATCHES "(^|;)GTest::")
      list(APPEND headers ${VELTO_PCH_TEST_HEADERS})
    endif()
    set(own_boost FALSE)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      file(STRINGS ${source} boost_includes REGEX "^#include <boost/" LIMIT_COUNT 1)
      if(boost_includes)
        set(own_boost TRUE)
        break()
      endif()
    endforeach()
    if(own_boost OR "velto_shell" IN_LIST closure OR "velto_lan" IN_LIST closure)
      list(APPEND headers ${VELTO_PCH_ASIO_HEADERS})
    endif()
    if(own_boost OR "velto_lan" IN_LIST closure)
      list(APPEND headers ${VELTO_PCH_BEAST_HEADERS})
    endif()
    # CMake compiles every source with -Winvalid-pch, an error under velto_warnings' -Werror: a
    # header the compiler cannot use (flags that differ from the ones it was built with) fails
    # the build instead of being parsed in full without a word.
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()
