# SPDX-License-Identifier: GPL-3.0-or-later
# The check of the catalogues, run by the test command: a template lists
# exactly the texts of its sources now, and every language's catalogue
# translates each of them (none missing, none fuzzy), with the placeholders
# of its English text and its language's plural forms. WHAT says which
# catalogues: the program's, po/blanqor.pot and po/<language>.po, whose texts
# xgettext reads from the sources; or the manual page's, po/man/blanqor-man.pot
# and po/man/<language>.po, whose texts po4a reads from data/blanqor.1.in.
#
# cmake -DWHAT=program -DSOURCE_DIR=… -DWORK_DIR=… -DLANGUAGES="de;fr"
#       -DSOURCES="src/a.cpp;…" -DENTRIES="data/a.desktop;…" -DEXTENSIONS="data/a.py;…"
#       -DMETAINFO=data/a.xml.in -DXGETTEXT_ARGS="…" -DXGETTEXT=… -DMSGCMP=… -DMSGFMT=…
#       -P CheckCatalogues.cmake
# cmake -DWHAT=manual -DSOURCE_DIR=… -DWORK_DIR=… -DLANGUAGES="de;fr" -DPO4A=…
#       -DMSGCMP=… -DMSGFMT=… -DTEST_NAME=… -P CheckCatalogues.cmake

# What is wrong with the catalogues <folder>/<language>.po of LANGUAGES and
# their template <folder>/<template>, held to `fresh`, the template written
# anew; appended to `faults`.
function(blanqor_catalogue_faults folder template fresh)
    set(found ${faults})
    foreach(pair "${SOURCE_DIR}/${folder}/${template};${fresh}"
                 "${fresh};${SOURCE_DIR}/${folder}/${template}")
        list(GET pair 0 have)
        list(GET pair 1 want)
        execute_process(COMMAND ${MSGCMP} --use-untranslated ${have} ${want}
                        RESULT_VARIABLE failed ERROR_VARIABLE why)
        if(failed)
            list(APPEND found "${folder}/${template} is stale (build the target pot):\n${why}")
            break()
        endif()
    endforeach()
    foreach(language ${LANGUAGES})
        set(po ${SOURCE_DIR}/${folder}/${language}.po)
        execute_process(COMMAND ${MSGCMP} ${po} ${fresh} RESULT_VARIABLE failed ERROR_VARIABLE why)
        if(failed)
            list(APPEND found "${folder}/${language}.po lacks translations:\n${why}")
        endif()
        execute_process(COMMAND ${MSGFMT} --check --output-file=/dev/null ${po}
                        RESULT_VARIABLE failed ERROR_VARIABLE why)
        if(failed)
            list(APPEND found "${folder}/${language}.po does not match its English texts:\n${why}")
        endif()
    endforeach()
    set(faults ${found} PARENT_SCOPE)
endfunction()

set(faults)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(fresh ${WORK_DIR}/fresh.pot)
if(WHAT STREQUAL "program")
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
    blanqor_catalogue_faults(po blanqor.pot ${fresh})
elseif(WHAT STREQUAL "manual")
    if(NOT PO4A)
        set(reason "po4a is not installed (Debian package in .ci/packages)")
        if(DEFINED ENV{BLANQOR_SKIP_NOTES})
            file(WRITE $ENV{BLANQOR_SKIP_NOTES}/${TEST_NAME} "${TEST_NAME}: ${reason}\n")
        endif()
        message("Skipped: ${reason}")
        return()
    endif()
    # po4a writes the template as it brings catalogues up to it: it is given
    # copies, so that those of po/man stay as they are.
    set(copies)
    foreach(language ${LANGUAGES})
        list(APPEND copies ${SOURCE_DIR}/po/man/${language}.po)
    endforeach()
    file(COPY ${copies} DESTINATION ${WORK_DIR})
    list(JOIN LANGUAGES " " languages)
    execute_process(COMMAND ${PO4A} --no-translations --force --variable "languages=${languages}"
                            --variable template=${fresh} --variable catalogues=${WORK_DIR}
                            --variable pages=${WORK_DIR} po/man/po4a.cfg
                    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    blanqor_catalogue_faults(po/man blanqor-man.pot ${fresh})
else()
    message(FATAL_ERROR "WHAT is program or manual, not \"${WHAT}\"")
endif()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
