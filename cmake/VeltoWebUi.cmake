# The web UI (apps/ui) in the build graph: Vite builds the pages into the build tree whenever a UI
# source changes, and the executable embeds what it built.
#
# velto_add_web_ui()
#   Called once, before the folders that embed the pages. With node and npm found it defines the
#   target velto_web_ui: scripts/build-ui.sh installs the npm packages when package-lock.json
#   changed (into apps/ui/node_modules) and builds the pages into VELTO_UI_DIST_DIR, then writes
#   VELTO_UI_STAMP. Both variables are set for the caller's folder and its sub-folders. Without
#   node or npm it warns and sets neither: the executable then embeds the fixture pages.
#
# velto_embedded_assets(<target> <dist dir> [STAMP <file>] [LINK <targets>...])
#   A static library holding the generated table of <dist dir>'s files (scripts/embed-ui.cpp).
#   Without STAMP the files of <dist dir> are known when CMake runs (committed pages); with STAMP
#   the folder is produced by the build and the table is regenerated whenever <file> changes.
#   LINK names the libraries the table is compiled against (default velto_app_context, which holds
#   velto/app/embedded.hpp).
#
# velto_web_ui_assets(<target> FALLBACK <dist dir> [LINK <targets>...])
#   The pages of the executable: the built pages when velto_add_web_ui found node and npm,
#   otherwise the pages of <dist dir>.

set(VELTO_UI_SOURCE_DIR ${PROJECT_SOURCE_DIR}/apps/ui)

function(velto_add_web_ui)
  find_program(VELTO_NODE_EXECUTABLE node)
  find_program(VELTO_NPM_EXECUTABLE npm)
  find_program(VELTO_BASH_EXECUTABLE bash REQUIRED)
  if(NOT VELTO_NODE_EXECUTABLE OR NOT VELTO_NPM_EXECUTABLE)
    message(WARNING "node or npm not found: the web UI is not built, and the velto executable "
                    "embeds the test fixture pages (app/tests/fixtures/ui-dist). Install Node.js "
                    "and npm, then re-run CMake.")
    return()
  endif()

  set(ui ${VELTO_UI_SOURCE_DIR})
  set(out ${PROJECT_BINARY_DIR}/ui)
  set(dist ${out}/dist)
  set(stamp ${out}/dist.stamp)
  # Every file Vite reads: new files under src/ and public/ and new pages are picked up by the
  # next build through CONFIGURE_DEPENDS.
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ui}/src/* ${ui}/public/*)
  file(GLOB pages CONFIGURE_DEPENDS ${ui}/*.html ${ui}/lan/*.html)
  list(APPEND sources ${pages} ${ui}/vite.config.ts ${ui}/vite.lan.config.ts ${ui}/tsconfig.json
       ${ui}/package.json ${ui}/package-lock.json)

  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E env VELTO_UI_CACHE_DIR=${out}/cache
            ${VELTO_BASH_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/build-ui.sh
            --out ${dist} --version ${PROJECT_VERSION}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/scripts/build-ui.sh
    WORKING_DIRECTORY ${ui}
    COMMENT "Building the web UI pages into ${dist}"
    VERBATIM)
  add_custom_target(velto_web_ui DEPENDS ${stamp})

  set(VELTO_UI_DIST_DIR ${dist} PARENT_SCOPE)
  set(VELTO_UI_STAMP ${stamp} PARENT_SCOPE)
  set(VELTO_UI_CACHE_DIR ${out}/cache PARENT_SCOPE)
endfunction()

function(velto_embedded_assets target dist)
  cmake_parse_arguments(ARG "" "STAMP" "LINK" ${ARGN})
  if(NOT ARG_LINK)
    set(ARG_LINK velto_app_context)
  endif()
  if(ARG_STAMP)
    set(inputs ${ARG_STAMP} velto_web_ui)
  else()
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dist}/*)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(
    OUTPUT ${out}/assets_table.cpp ${out}/assets.S ${out}/assets.bin
    COMMAND velto_embed_ui ${dist} ${out}
    DEPENDS velto_embed_ui ${inputs}
    COMMENT "Embedding the web UI files of ${dist}"
    VERBATIM)
  set_source_files_properties(${out}/assets.S PROPERTIES OBJECT_DEPENDS ${out}/assets.bin)
  add_library(${target} STATIC ${out}/assets_table.cpp ${out}/assets.S)
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
endfunction()

function(velto_web_ui_assets target)
  cmake_parse_arguments(ARG "" "FALLBACK" "LINK" ${ARGN})
  if(VELTO_UI_STAMP)
    velto_embedded_assets(${target} ${VELTO_UI_DIST_DIR} STAMP ${VELTO_UI_STAMP} LINK ${ARG_LINK})
  else()
    velto_embedded_assets(${target} ${ARG_FALLBACK} LINK ${ARG_LINK})
  endif()
endfunction()
