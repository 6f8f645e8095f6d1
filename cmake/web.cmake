# KIEMURA_WEB=ON: this build tree makes the web page instead of the desktop
# program. The font tables and the bundled levels are made here with native
# tools; the page itself is a project of its own (web/), configured with
# emscripten's toolchain and built into <build>/page. `cmake --install`
# puts the servable folder under the prefix.
include(ExternalProject)

find_program(KIEMURA_EMXX em++)
if(NOT KIEMURA_EMXX)
  message(STATUS "The web page is skipped: no emscripten (sudo apt-get install emscripten)")
  return()
endif()
get_filename_component(emxx_real "${KIEMURA_EMXX}" REALPATH)
get_filename_component(emscripten_root "${emxx_real}" DIRECTORY)
set(KIEMURA_EMSCRIPTEN_TOOLCHAIN "${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake"
    CACHE FILEPATH "emscripten's CMake toolchain file")
# Debian's emscripten finds Debian's acorn for its optimizer only through NODE_PATH.
set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

ExternalProject_Add(kiemura_web_page
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/web"
  BINARY_DIR "${CMAKE_BINARY_DIR}/page"
  INSTALL_DIR "${CMAKE_BINARY_DIR}/stage"
  CMAKE_COMMAND ${web_env} ${CMAKE_COMMAND}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${KIEMURA_EMSCRIPTEN_TOOLCHAIN}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DKIEMURA_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DKIEMURA_FONT_TABLES=${KIEMURA_FONT_TABLES}
    -DKIEMURA_LEVEL_DIR=${KIEMURA_LEVEL_DIR}
    -DKIEMURA_VERSION=${PROJECT_VERSION}
  BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR>
  INSTALL_COMMAND ${web_env} ${CMAKE_COMMAND} --install <BINARY_DIR>
  BUILD_ALWAYS TRUE
  DEPENDS kiemura_levels kiemura_machine)

# The served folder: <prefix>/index.html and the rest.
install(DIRECTORY "${CMAKE_BINARY_DIR}/stage/" DESTINATION .)
