# The rules the bundled sets keep, checked by tools/level_sets.py from the
# level tool's own figures: the strict check of every map, each set's rising
# difficulty, walls on three layers and no copied layer from set B on, and
# levels/README.md's table of the sets; and planted faults that show the
# script catches them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KIEMURA_LEVEL_SETS ${PROJECT_SOURCE_DIR}/tools/level_sets.py)
set(KIEMURA_LEVEL_SETS_ARGS --tool $<TARGET_FILE:kiemurakilpa-levels> --maps ${PROJECT_SOURCE_DIR}/levels/maps
    --readme ${PROJECT_SOURCE_DIR}/levels/README.md)

add_test(NAME LevelTool.EveryBundledMapPassesTheStrictCheck
  COMMAND kiemurakilpa-levels check --strict ${KIEMURA_LEVEL_MAPS})
add_test(NAME LevelSets.EachSetRises
  COMMAND Python3::Interpreter ${KIEMURA_LEVEL_SETS} ramp ${KIEMURA_LEVEL_SETS_ARGS})
add_test(NAME LevelSets.FromSetBOnThreeWalledLayersAndNoLayerCopied
  COMMAND Python3::Interpreter ${KIEMURA_LEVEL_SETS} layers ${KIEMURA_LEVEL_SETS_ARGS})
add_test(NAME LevelSets.DepthMattersAndEveryMeasuredClaimHolds
  COMMAND Python3::Interpreter ${KIEMURA_LEVEL_SETS} depth ${KIEMURA_LEVEL_SETS_ARGS})
add_test(NAME LevelSets.NoStartSquareInMoreThanFiveLevels
  COMMAND Python3::Interpreter ${KIEMURA_LEVEL_SETS} starts ${KIEMURA_LEVEL_SETS_ARGS})
add_test(NAME LevelSets.TheDrawnMapsAreWhatTheirScriptDraws
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/level_maps.py --check --tool $<TARGET_FILE:kiemurakilpa-levels>
    --maps ${PROJECT_SOURCE_DIR}/levels/maps)
add_test(NAME LevelSets.TheReadmesTableIsWhatTheMapsGive
  COMMAND Python3::Interpreter ${KIEMURA_LEVEL_SETS} readme --check ${KIEMURA_LEVEL_SETS_ARGS})

# A few levels' figures and a set check's findings, each with its faults: a
# set whose later levels are easier, or no harder, than its first, a set's
# easiest level below the median of the set before, set A's hardest level as
# hard as set E's easiest (a tie fails), short sets, a set B level walled on two layers and
# a layer of set B copied from set A, while a copy within set A passes.
set(KIEMURA_PLANTED_SETS ${PROJECT_SOURCE_DIR}/tests/levels/planted)
set(KIEMURA_PLANTED_SETS_ARGS --maps ${KIEMURA_PLANTED_SETS}/maps --stats ${KIEMURA_PLANTED_SETS}/stats.csv
    --copies ${KIEMURA_PLANTED_SETS}/copies.txt)
add_test(NAME LevelSets.PlantedFaultsAreCaught_ramp
  COMMAND Python3::Interpreter ${KIEMURA_LEVEL_SETS} ramp ${KIEMURA_PLANTED_SETS_ARGS}
    --expect "set A has 2 levels, at least 10 wanted"
    --expect "set A at 5 layers: the mean of its last 1 (5.0) is not above the mean of its first 1 (9.0)"
    --expect "set A at 1 layer: the mean of its last 1 (20.0) is not above the mean of its first 1 (20.0)"
    --expect "set B has 2 levels, at least 10 wanted"
    --expect "set C has 0 levels, at least 10 wanted"
    --expect "set D has 0 levels, at least 10 wanted"
    --expect "set E has 1 level, at least 10 wanted"
    --expect "at 5 layers: set B's easiest, taso1b.map (6.0), is not above set A's median (7.0)"
    --expect "at 1 layer: set A's hardest, taso1a.map (20.0), is not below set E's easiest, taso1e.map (20.0)")
# Depth: set A's one level of two with a shortcut is half enough; a set B
# level just short of both marks; a split of exactly 0.1 counts; too few
# levels split 0.25; a claim that fails and one that cannot be read.
add_test(NAME LevelSets.PlantedFaultsAreCaught_depth
  COMMAND Python3::Interpreter ${KIEMURA_LEVEL_SETS} depth ${KIEMURA_PLANTED_SETS_ARGS}
    --expect "taso2b.map: depth does not matter (most split layer 0.09, longest layer shortcut 1.29; 0.1 or 1.3 wanted)"
    --expect "1 levels have a layer split 0.25 or more, at least 15 wanted"
    --expect "taso1b.map: the claim short0 >= 2 does not hold (short0 is 1.00)"
    --expect "taso2b.map: a claim this script cannot read: split1 is big")
add_test(NAME LevelSets.PlantedFaultsAreCaught_layers
  COMMAND Python3::Interpreter ${KIEMURA_LEVEL_SETS} layers ${KIEMURA_PLANTED_SETS_ARGS}
    --expect "taso1b.map: walls on 2 of its 5 layers, at least 3 wanted"
    --expect "layer 2 of taso2a.map is nearly a copy of layer 0 of taso2b.map, mirrored left to right (9 cells apart)")
