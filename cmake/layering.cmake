# The rules of includes between the rooms (tests/layering/check_layering.py
# names them, with the few upward includes the game has), and planted trees,
# each with one fault of a kind, that the check must catch.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KIEMURA_LAYERING ${PROJECT_SOURCE_DIR}/tests/layering/check_layering.py)
set(KIEMURA_PLANTED ${PROJECT_SOURCE_DIR}/tests/layering/planted)

add_test(NAME Layering.IncludesFollowTheRoomsRules
  COMMAND Python3::Interpreter ${KIEMURA_LAYERING} ${PROJECT_SOURCE_DIR}/src)

set(KIEMURA_PLANTED_FAULTS
  "upward|upward include: playfield/field_screen.cpp (playfield) -> menus/menu_screen.h (menus)"
  "cycle|include cycle: core/game_flow <-> core/game_keys"
  "machine_over_replay|upward include: platform/machine/keyboard.cpp (machine) -> platform/replay/headless.h (replay)"
  "game_over_backend|backend outside app: core/tick.cpp (game flow) -> platform/window/window.h (window)"
  "backend_over_backend|backends include each other: platform/window/window.cpp (window) -> platform/replay/replay.h (replay)"
  "backend_over_game|upward include: platform/browser/browser.cpp (browser) -> playfield/field_screen.h (playfield)"
  "machine_inside|the machine's inside: app/browser/main.cpp (app) -> platform/machine/machine.h (machine)")
foreach(planted IN LISTS KIEMURA_PLANTED_FAULTS)
  string(REPLACE "|" ";" planted "${planted}")
  list(GET planted 0 tree)
  list(GET planted 1 fault)
  add_test(NAME Layering.PlantedFaultIsCaught_${tree}
    COMMAND Python3::Interpreter ${KIEMURA_LAYERING} --expect "${fault}" ${KIEMURA_PLANTED}/${tree})
endforeach()
