# The icon, drawn by the game's own code at build time: tools/icongen plays
# the intro headless and makes kiemurakilpa.png (for the desktop) and the
# window's icon table (compiled into the program).
#   KIEMURA_ICON_PNG, KIEMURA_ICON_SOURCE: the two files made.

add_executable(kiemura_icongen ${PROJECT_SOURCE_DIR}/tools/icongen/icongen.cpp)
target_link_libraries(kiemura_icongen PRIVATE kiemura_game kiemura_replay PNG::PNG)

set(KIEMURA_ICON_PNG "${CMAKE_BINARY_DIR}/kiemurakilpa.png")
set(KIEMURA_ICON_SOURCE "${CMAKE_BINARY_DIR}/generated/window_icon.cpp")
add_custom_command(
  OUTPUT "${KIEMURA_ICON_PNG}" "${KIEMURA_ICON_SOURCE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND kiemura_icongen "${KIEMURA_ICON_PNG}" "${KIEMURA_ICON_SOURCE}"
  DEPENDS kiemura_icongen
  COMMENT "Drawing the icon from the game's logo"
  VERBATIM)
target_sources(kiemurakilpa PRIVATE "${KIEMURA_ICON_SOURCE}")
