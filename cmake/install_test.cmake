# Installs into a directory of the build tree and plays the installed game.
add_test(NAME Install.PutsEverythingInPlaceAndTheGameFindsItsLevels
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
          ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/install-test $<TARGET_FILE:kiemurakilpa>)
set_tests_properties(Install.PutsEverythingInPlaceAndTheGameFindsItsLevels PROPERTIES TIMEOUT 120)
