# The documents agree with the game: every test they cite exists, the
# README and the manual page list the options of --help, and the page's
# sizes are what the built page holds. A planted set of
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

# The page's sizes are checked against the web build where it was made
# (tools/dev.sh test checks them again once it has built the page).
add_test(NAME Docs.CitedTestsExistAndTheOptionsAgreeWithHelp
  COMMAND Python3::Interpreter ${KIEMURA_DOCS_CHECK} --source ${PROJECT_SOURCE_DIR} ${KIEMURA_DOCS_ARGS}
    --site ${PROJECT_SOURCE_DIR}/build-web/site)
add_test(NAME Docs.PlantedFaultsAreCaught
  COMMAND Python3::Interpreter ${KIEMURA_DOCS_CHECK} --source ${PROJECT_SOURCE_DIR}/tests/docs/planted ${KIEMURA_DOCS_ARGS}
    --site ${PROJECT_SOURCE_DIR}/tests/docs/planted/site
    --expect "README.md: what the page loads (page, scripts, module, levels): 2.6 kB, gzip 0.3 kB written, 3.1 kB, gzip 0.3 kB built (cd web && npm run bench)" "docs/behaviour.md:4: `GameFlow.NoSuchCase` names no test"
             "docs/behaviour.md:4: `NoSuchSuite.*` names no test"
             "README.md: the command line's usage is not --help's"
             "README.md: --fast is not an option of --help"
             "data/kiemurakilpa.6: --version of --help is missing"
             "data/kiemurakilpa-levels.6: the command show of --help is missing"
             "data/kiemurakilpa-levels.6: --dir is not among the options of --help"
             "data/kiemurakilpa-levels.6: share/doc/kiemurakilpa/levels/README.md is not named")
