# The game on the desktop: cmake --install puts the program, its bundled
# levels, a desktop menu entry, the icon and the man page kiemurakilpa(6) in
# their standard places under the prefix. The installed program finds the
# levels relative to its own directory, so the prefix can be moved.

file(RELATIVE_PATH KIEMURA_LEVELS_FROM_BINDIR
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/kiemurakilpa/levels")
target_compile_definitions(kiemurakilpa PRIVATE KIEMURA_LEVELS_FROM_BINDIR="${KIEMURA_LEVELS_FROM_BINDIR}")

install(FILES ${PROJECT_SOURCE_DIR}/data/kiemurakilpa.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KIEMURA_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/kiemurakilpa.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
