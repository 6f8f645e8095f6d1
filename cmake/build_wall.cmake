# The wall round the platform: game code that includes SDL does not compile,
# because SDL2 and libpng are private to kiemura_platform. A probe with the
# game library's settings is built by a test that expects it to fail.
add_library(kiemura_wall_probe OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/wall/sdl_outside_platform.cpp)
target_link_libraries(kiemura_wall_probe PRIVATE kiemura_game)
add_test(NAME BuildWall.SdlIncludeOutsideThePlatformFails
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target kiemura_wall_probe)
set_tests_properties(BuildWall.SdlIncludeOutsideThePlatformFails PROPERTIES WILL_FAIL TRUE TIMEOUT 120)
