# The game in a real window on a virtual X display (xvfb-run, xdotool and
# ImageMagick, installed by tools/dev.sh). Each check runs alone, with nothing
# else beside it: its timing follows the real clock, and a loaded machine
# would make it late. The server is kept from resetting when its last client
# leaves (-noreset): a window opened during a reset finds no display.

find_program(KIEMURA_XVFB_RUN xvfb-run)
find_program(KIEMURA_XDOTOOL xdotool)
find_package(X11)
if(NOT KIEMURA_XVFB_RUN OR NOT KIEMURA_XDOTOOL OR NOT X11_FOUND)
  message(STATUS "xvfb-run, xdotool or Xlib missing: the window tests are left out")
  return()
endif()

add_executable(kiemura_send_close ${PROJECT_SOURCE_DIR}/tests/window/send_close.cpp)
target_link_libraries(kiemura_send_close PRIVATE X11::X11)

set(KIEMURA_X_SESSION ${PROJECT_SOURCE_DIR}/tests/window/x_session.sh)
# Under the sanitizers: a leak inside libdbus (opened by SDL) is not reported.
set(KIEMURA_LSAN "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/window/lsan.supp")
foreach(check picture replay net-guest net-focus net-lobby net-lobby-focus net-host-left net-no-answer esc-quit topten-quit x-killed destroyed close sigterm sigint sighup)
  add_test(NAME Window.${check}
    COMMAND ${KIEMURA_XVFB_RUN} -a -s "-noreset -screen 0 2000x1600x24"
            bash ${KIEMURA_X_SESSION} $<TARGET_FILE:kiemurakilpa> ${check})
  set_tests_properties(Window.${check} PROPERTIES
    RESOURCE_LOCK virtual_x_display
    RUN_SERIAL TRUE
    TIMEOUT 60
    ENVIRONMENT "KIEMURA_SEND_CLOSE=$<TARGET_FILE:kiemura_send_close>;${KIEMURA_LSAN}")
endforeach()

# The same picture from a server without shared memory (as a display on
# another machine is): the frame goes through the connection instead.
add_test(NAME Window.picture_without_shared_memory
  COMMAND ${KIEMURA_XVFB_RUN} -a -s "-screen 0 2000x1600x24 -extension MIT-SHM"
          bash ${KIEMURA_X_SESSION} $<TARGET_FILE:kiemurakilpa> picture)
set_tests_properties(Window.picture_without_shared_memory PROPERTIES
  RESOURCE_LOCK virtual_x_display
  RUN_SERIAL TRUE
  TIMEOUT 60
  ENVIRONMENT "${KIEMURA_LSAN}")

# The window's own tests inside the test program, with a display to open on.
if(TARGET platform_tests)
  add_test(NAME Window.in_platform_tests
    COMMAND ${KIEMURA_XVFB_RUN} -a -s "-noreset -screen 0 1280x1024x24"
            $<TARGET_FILE:platform_tests> --gtest_filter=RealWindow.*)
  set_tests_properties(Window.in_platform_tests PROPERTIES
    RESOURCE_LOCK virtual_x_display
    RUN_SERIAL TRUE
    TIMEOUT 120
    ENVIRONMENT "KIEMURA_WINDOW_TESTS=1;${KIEMURA_LSAN}")
endif()
