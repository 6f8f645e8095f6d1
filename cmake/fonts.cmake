# Font tables compiled into the game: a small generator of ours reads Debian's
# font files at build time, so the game needs no font file when it runs.
#   KIEMURA_FONT_SOURCES: the generated .cpp, added to kiemura_machine.

set(KIEMURA_CONSOLE_FONT "/usr/share/consolefonts/Uni2-VGA8.psf.gz"
    CACHE FILEPATH "8 x 8 PSF console font with a Unicode table (Debian package console-setup-linux)")
set(KIEMURA_STROKE_FONT "/usr/share/hershey-fonts/rowmant.jhf"
    CACHE FILEPATH "Hershey Roman triplex font in JHF form (Debian package hershey-fonts-data)")

if(NOT EXISTS "${KIEMURA_CONSOLE_FONT}")
  message(FATAL_ERROR "The console font ${KIEMURA_CONSOLE_FONT} is missing: "
                      "install the Debian package console-setup-linux, or set KIEMURA_CONSOLE_FONT.")
endif()
if(NOT EXISTS "${KIEMURA_STROKE_FONT}")
  message(FATAL_ERROR "The stroked font ${KIEMURA_STROKE_FONT} is missing: "
                      "install the Debian package hershey-fonts-data, or set KIEMURA_STROKE_FONT.")
endif()

find_package(ZLIB REQUIRED)

add_executable(kiemura_fontgen ${CMAKE_CURRENT_LIST_DIR}/../tools/fontgen/fontgen.cpp)
target_include_directories(kiemura_fontgen PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(kiemura_fontgen PRIVATE ZLIB::ZLIB)

set(KIEMURA_FONT_TABLES "${CMAKE_BINARY_DIR}/generated/font_tables.cpp")
add_custom_command(
  OUTPUT "${KIEMURA_FONT_TABLES}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND kiemura_fontgen "${KIEMURA_CONSOLE_FONT}" "${KIEMURA_STROKE_FONT}" "${KIEMURA_FONT_TABLES}"
  DEPENDS kiemura_fontgen "${KIEMURA_CONSOLE_FONT}" "${KIEMURA_STROKE_FONT}"
  COMMENT "Generating the font tables"
  VERBATIM)
set(KIEMURA_FONT_SOURCES "${KIEMURA_FONT_TABLES}")
