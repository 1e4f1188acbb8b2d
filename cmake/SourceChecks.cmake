# SPDX-License-Identifier: GPL-3.0-or-later
# Habits of the sources that the tests hold them to: the clang-format style
# of .clang-format and the clang-tidy checks of .clang-tidy, over src, tests,
# bench and tools. `cmake --build --preset default --target format` reformats.

file(GLOB_RECURSE BLANQOR_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
     ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
     ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.h
     ${PROJECT_SOURCE_DIR}/tools/*.cpp ${PROJECT_SOURCE_DIR}/tools/*.h)

find_program(BLANQOR_CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)
add_custom_target(format COMMAND ${BLANQOR_CLANG_FORMAT} -i ${BLANQOR_SOURCES}
                  COMMENT "Formatting the sources")

if(NOT BUILD_TESTING OR NOT BLANQOR_SOURCE_CHECKS)
    return()
endif()

add_test(NAME Sources.FollowTheFormat
         COMMAND ${BLANQOR_CLANG_FORMAT} --dry-run -Werror ${BLANQOR_SOURCES})

# Every translation unit of the compile commands under src, tests, bench and
# tools, with the headers they include from there; not what the build
# generates (moc, resources), which lies under the build directory.
find_program(BLANQOR_RUN_CLANG_TIDY NAMES run-clang-tidy-14 run-clang-tidy REQUIRED)
find_program(BLANQOR_CLANG_TIDY NAMES clang-tidy-14 clang-tidy REQUIRED)
string(REGEX REPLACE "([][.+*?^$()|\\\\])" "\\\\\\1" BLANQOR_SOURCE_DIR_PATTERN
       "${PROJECT_SOURCE_DIR}")
set(BLANQOR_CHECKED "^${BLANQOR_SOURCE_DIR_PATTERN}/(src|tests|bench|tools)/")
add_test(NAME Sources.PassClangTidy
         COMMAND ${BLANQOR_RUN_CLANG_TIDY} -quiet -clang-tidy-binary ${BLANQOR_CLANG_TIDY}
                 -p ${PROJECT_BINARY_DIR} -header-filter=${BLANQOR_CHECKED}
                 "${BLANQOR_CHECKED}.*\\.cpp$")
set_tests_properties(Sources.FollowTheFormat Sources.PassClangTidy PROPERTIES LABELS sources)
set_tests_properties(Sources.PassClangTidy PROPERTIES TIMEOUT 900)
