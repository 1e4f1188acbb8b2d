# SPDX-License-Identifier: GPL-3.0-or-later
# Habits of the sources that the tests hold them to: the clang-format style
# of .clang-format and the clang-tidy checks of .clang-tidy, over src, tests,
# bench and tools. `cmake --build --preset default --target format` reformats.

file(GLOB_RECURSE BLANQOR_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
     ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
     ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.h
     ${PROJECT_SOURCE_DIR}/tools/*.cpp ${PROJECT_SOURCE_DIR}/tools/*.h)

if(NOT BUILD_TESTING OR NOT BLANQOR_SOURCE_CHECKS)
    return()
endif()

find_program(BLANQOR_CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)
add_custom_target(format COMMAND ${BLANQOR_CLANG_FORMAT} -i ${BLANQOR_SOURCES}
                  COMMENT "Formatting the sources")

add_test(NAME Sources.FollowTheFormat
         COMMAND ${BLANQOR_CLANG_FORMAT} --dry-run -Werror ${BLANQOR_SOURCES})

# clang-tidy over each source file of src, tests, bench and tools, one test
# each so that ctest spreads them over the cores, with the headers they
# include from there; not what the build generates (moc, resources), which
# lies under the build directory. A source that passed unchanged, headers
# included, is not checked again (tidy_source.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(BLANQOR_CLANG_TIDY NAMES clang-tidy-14 clang-tidy REQUIRED)
string(REGEX REPLACE "([][.+*?^$()|\\\\])" "\\\\\\1" BLANQOR_SOURCE_DIR_PATTERN
       "${PROJECT_SOURCE_DIR}")
set(BLANQOR_CHECKED "^${BLANQOR_SOURCE_DIR_PATTERN}/(src|tests|bench|tools)/")
set(BLANQOR_TIDY_TESTS)
foreach(source IN LISTS BLANQOR_SOURCES)
    if(NOT source MATCHES "\\.cpp$")
        continue()
    endif()
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
    add_test(NAME Sources.PassClangTidy/${name}
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/tidy_source.py
                     ${BLANQOR_CLANG_TIDY} ${PROJECT_BINARY_DIR} ${BLANQOR_CHECKED}
                     ${PROJECT_BINARY_DIR}/Testing/tidy-passed ${source})
    list(APPEND BLANQOR_TIDY_TESTS Sources.PassClangTidy/${name})
endforeach()
set_tests_properties(${BLANQOR_TIDY_TESTS} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     ENVIRONMENT "BLANQOR_SKIP_NOTES=${BLANQOR_SKIP_NOTES}")
set_tests_properties(Sources.FollowTheFormat ${BLANQOR_TIDY_TESTS} PROPERTIES LABELS sources)

# The program's catalogues, po/: the template current with the sources, and
# every language complete, its placeholders and plural forms matching the
# English.
find_program(BLANQOR_MSGCMP msgcmp REQUIRED)
add_test(NAME Catalogues.AreCurrentCompleteAndMatchTheirEnglishTexts
         COMMAND ${CMAKE_COMMAND} -DWHAT=program -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DWORK_DIR=${PROJECT_BINARY_DIR}/catalogue-check
                 "-DLANGUAGES=${BLANQOR_LANGUAGES}" "-DSOURCES=${BLANQOR_POT_SOURCES}"
                 "-DENTRIES=${BLANQOR_POT_ENTRIES}" "-DEXTENSIONS=${BLANQOR_POT_EXTENSIONS}"
                 -DMETAINFO=${BLANQOR_POT_METAINFO}
                 "-DXGETTEXT_ARGS=${BLANQOR_XGETTEXT_ARGS}" -DXGETTEXT=${BLANQOR_XGETTEXT}
                 -DMSGCMP=${BLANQOR_MSGCMP} -DMSGFMT=${BLANQOR_MSGFMT}
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckCatalogues.cmake)
# The manual page's, po/man, likewise, where po4a can read the page.
set(manual_check Catalogues.OfTheManualPageAreCurrentCompleteAndMatchTheirEnglishTexts)
add_test(NAME ${manual_check}
         COMMAND ${CMAKE_COMMAND} -DWHAT=manual -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DWORK_DIR=${PROJECT_BINARY_DIR}/manual-catalogue-check
                 "-DLANGUAGES=${BLANQOR_LANGUAGES}" -DPO4A=${BLANQOR_PO4A}
                 -DMSGCMP=${BLANQOR_MSGCMP} -DMSGFMT=${BLANQOR_MSGFMT} -DTEST_NAME=${manual_check}
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckCatalogues.cmake)
set_tests_properties(${manual_check} PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: "
                     ENVIRONMENT "BLANQOR_SKIP_NOTES=${BLANQOR_SKIP_NOTES}")
set_tests_properties(Catalogues.AreCurrentCompleteAndMatchTheirEnglishTexts ${manual_check}
                     PROPERTIES LABELS sources)
