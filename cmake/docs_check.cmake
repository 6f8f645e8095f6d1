# The documents agree with the game: every test they cite exists, and the
# README and the manual page list the options of --help. A planted set of
# documents with one fault of each kind shows the check catches them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KIEMURA_DOCS_CHECK ${PROJECT_SOURCE_DIR}/tests/docs/check_docs.py)
set(KIEMURA_TEST_PROGRAMS)
foreach(area platform net playfield core menus results tools)
  if(TARGET ${area}_tests)
    list(APPEND KIEMURA_TEST_PROGRAMS $<TARGET_FILE:${area}_tests>)
  endif()
endforeach()
set(KIEMURA_DOCS_ARGS --build ${CMAKE_BINARY_DIR} --ctest ${CMAKE_CTEST_COMMAND}
    --program $<TARGET_FILE:kiemurakilpa> --levels-tool $<TARGET_FILE:kiemurakilpa-levels> --gtest ${KIEMURA_TEST_PROGRAMS})

add_test(NAME Docs.CitedTestsExistAndTheOptionsAgreeWithHelp
  COMMAND Python3::Interpreter ${KIEMURA_DOCS_CHECK} --source ${PROJECT_SOURCE_DIR} ${KIEMURA_DOCS_ARGS})
add_test(NAME Docs.PlantedFaultsAreCaught
  COMMAND Python3::Interpreter ${KIEMURA_DOCS_CHECK} --source ${PROJECT_SOURCE_DIR}/tests/docs/planted ${KIEMURA_DOCS_ARGS}
    --expect "docs/behaviour.md:4: `GameFlow.NoSuchCase` names no test"
             "docs/behaviour.md:4: `NoSuchSuite.*` names no test"
             "README.md: the command line's usage is not --help's"
             "README.md: --fast is not an option of --help"
             "data/kiemurakilpa.6: --version of --help is missing"
             "data/kiemurakilpa-levels.6: the command show of --help is missing"
             "data/kiemurakilpa-levels.6: --dir is not among the options of --help"
             "data/kiemurakilpa-levels.6: share/doc/kiemurakilpa/levels/README.md is not named")
