# The wall round the window backend: code that includes SDL does not compile
# outside src/platform/window, because SDL2 is private to kiemura_window. A
# probe built with the settings of the game and of the machine and replay
# rooms is built by a test that expects it to fail.
foreach(room game replay)
  add_library(kiemura_wall_probe_${room} OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/wall/sdl_outside_platform.cpp)
  target_link_libraries(kiemura_wall_probe_${room} PRIVATE kiemura_${room})
  add_test(NAME BuildWall.SdlIncludeOutsideTheWindowFails_${room}
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target kiemura_wall_probe_${room})
  set_tests_properties(BuildWall.SdlIncludeOutsideTheWindowFails_${room} PROPERTIES WILL_FAIL TRUE TIMEOUT 120)
endforeach()
