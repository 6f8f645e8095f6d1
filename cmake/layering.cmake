# The include order between the modules (tests/layering/check_layering.py
# names the order and the few upward includes the design needs), and three
# planted trees, each with one fault, that the check must catch.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KIEMURA_LAYERING ${PROJECT_SOURCE_DIR}/tests/layering/check_layering.py)
set(KIEMURA_PLANTED ${PROJECT_SOURCE_DIR}/tests/layering/planted)

add_test(NAME Layering.IncludesFollowTheModuleOrder
  COMMAND Python3::Interpreter ${KIEMURA_LAYERING} ${PROJECT_SOURCE_DIR}/src)

set(KIEMURA_PLANTED_FAULTS
  "upward|upward include: playfield/field_screen.cpp (playfield) -> menus/menu_screen.h (menus)"
  "cycle|include cycle: core/game_flow <-> core/game_keys"
  "machine_over_replay|upward include: platform/machine/keyboard.cpp (machine) -> platform/replay/key_script.h (replay)")
foreach(planted IN LISTS KIEMURA_PLANTED_FAULTS)
  string(REPLACE "|" ";" planted "${planted}")
  list(GET planted 0 tree)
  list(GET planted 1 fault)
  add_test(NAME Layering.PlantedFaultIsCaught_${tree}
    COMMAND Python3::Interpreter ${KIEMURA_LAYERING} --expect "${fault}" ${KIEMURA_PLANTED}/${tree})
endforeach()
