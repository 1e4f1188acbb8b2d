# SPDX-License-Identifier: GPL-3.0-or-later
# The check of the catalogues, run by the test command: the template
# po/blanqor.pot lists exactly the texts marked in the sources now, and every
# po/<language>.po translates each of them (none missing, none fuzzy), with
# the placeholders of its English text and its language's plural forms.
#
# cmake -DSOURCE_DIR=… -DWORK_DIR=… -DLANGUAGES="de;fr" -DSOURCES="src/a.cpp;…"
#       -DENTRIES="data/a.desktop;…" -DEXTENSIONS="data/a.py;…" -DMETAINFO=data/a.xml.in
#       -DXGETTEXT_ARGS="…" -DXGETTEXT=… -DMSGCMP=… -DMSGFMT=… -P CheckCatalogues.cmake

set(fresh ${WORK_DIR}/fresh.pot)
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${XGETTEXT} ${XGETTEXT_ARGS} --output=${fresh} ${SOURCES}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "xgettext could not read the texts of the sources")
endif()
execute_process(COMMAND ${XGETTEXT} --join-existing --language=Desktop --add-location=file
                        --output=${fresh} ${ENTRIES}
                WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${XGETTEXT} --join-existing --language=Python --keyword=dgettext:2
                        --add-location=file --output=${fresh} ${EXTENSIONS}
                WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${XGETTEXT} --join-existing --add-location=file --output=${fresh}
                        ${METAINFO}
                WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)

set(faults)
foreach(pair "${SOURCE_DIR}/po/blanqor.pot;${fresh}" "${fresh};${SOURCE_DIR}/po/blanqor.pot")
    list(GET pair 0 have)
    list(GET pair 1 want)
    execute_process(COMMAND ${MSGCMP} --use-untranslated ${have} ${want}
                    RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        list(APPEND faults "po/blanqor.pot is stale (build the target pot):\n${why}")
        break()
    endif()
endforeach()

foreach(language ${LANGUAGES})
    set(po ${SOURCE_DIR}/po/${language}.po)
    execute_process(COMMAND ${MSGCMP} ${po} ${fresh} RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        list(APPEND faults "po/${language}.po lacks translations:\n${why}")
    endif()
    execute_process(COMMAND ${MSGFMT} --check --output-file=/dev/null ${po}
                    RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        list(APPEND faults "po/${language}.po does not match its English texts:\n${why}")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
