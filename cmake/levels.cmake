# The level tool kiemurakilpa-levels and the bundled levels, which it builds
# at build time from the maps under levels/maps into <build>/levels, where the
# game finds them beside its executable.
include(GNUInstallDirs)

set(KIEMURA_LEVEL_TOOL_DIR "${CMAKE_CURRENT_LIST_DIR}/../tools/levels")
add_library(kiemura_level_tool STATIC
  "${KIEMURA_LEVEL_TOOL_DIR}/level_map.cpp" "${KIEMURA_LEVEL_TOOL_DIR}/level_check.cpp"
  "${KIEMURA_LEVEL_TOOL_DIR}/level_moves.cpp" "${KIEMURA_LEVEL_TOOL_DIR}/level_stats.cpp"
  "${KIEMURA_LEVEL_TOOL_DIR}/level_render.cpp")
target_include_directories(kiemura_level_tool PUBLIC "${KIEMURA_LEVEL_TOOL_DIR}")
target_link_libraries(kiemura_level_tool PUBLIC kiemura_game kiemura_replay)
add_executable(kiemurakilpa-levels "${KIEMURA_LEVEL_TOOL_DIR}/main.cpp")
target_link_libraries(kiemurakilpa-levels PRIVATE kiemura_level_tool)
# Where the installed tool finds the map format's document, from its own directory.
file(RELATIVE_PATH KIEMURA_MAP_FORMAT_FROM_BINDIR
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DOCDIR}/levels/README.md")
target_compile_definitions(kiemurakilpa-levels PRIVATE KIEMURA_MAP_FORMAT_FROM_BINDIR="${KIEMURA_MAP_FORMAT_FROM_BINDIR}")

file(GLOB KIEMURA_LEVEL_MAPS CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/../levels/maps/*.map")
set(KIEMURA_LEVEL_DIR "${CMAKE_BINARY_DIR}/levels")
set(KIEMURA_LEVEL_FILES "")
foreach(map IN LISTS KIEMURA_LEVEL_MAPS)
  get_filename_component(stem "${map}" NAME_WE)
  set(level "${KIEMURA_LEVEL_DIR}/${stem}.dat")
  add_custom_command(
    OUTPUT "${level}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${KIEMURA_LEVEL_DIR}"
    COMMAND kiemurakilpa-levels build "${map}" -o "${KIEMURA_LEVEL_DIR}"
    DEPENDS kiemurakilpa-levels "${map}"
    COMMENT "Building level ${stem}"
    VERBATIM)
  list(APPEND KIEMURA_LEVEL_FILES "${level}")
endforeach()
add_custom_target(kiemura_levels ALL DEPENDS ${KIEMURA_LEVEL_FILES})

if(KIEMURA_WEB)
  return()  # the page packs the levels itself
endif()
install(TARGETS kiemurakilpa-levels RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The README and the map format, which the tool's --help and manual page name;
# the map format keeps its place beside the README so the README's link holds.
install(FILES "${CMAKE_CURRENT_LIST_DIR}/../README.md" "${CMAKE_CURRENT_LIST_DIR}/../LICENSE"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${CMAKE_CURRENT_LIST_DIR}/../levels/README.md" DESTINATION ${CMAKE_INSTALL_DOCDIR}/levels)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/../data/kiemurakilpa-levels.6" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${KIEMURA_LEVEL_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kiemurakilpa/levels)

if(KIEMURA_TESTS)
  enable_testing()
  # Every bundled map passes the tool's check.
  add_test(NAME LevelTool.EveryBundledMapPassesTheCheck COMMAND kiemurakilpa-levels check ${KIEMURA_LEVEL_MAPS})
endif()
