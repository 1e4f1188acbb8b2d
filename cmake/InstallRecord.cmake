# SPDX-License-Identifier: GPL-3.0-or-later
# Read by the install script (cmake_install.cmake), not by the configure: the
# record of what an install of everything made, for its uninstall
# (cmake/Uninstall.cmake.in). The record names every file installed and
# every folder the install had to create, deepest first; folders that were
# there before are not in it.
#
# A package build and the tests' installs name one component: they leave
# the user's record alone, as they leave install_manifest.txt. A caller may
# name another record with -DBLANQOR_INSTALL_RECORD=FILE.

# The folders under the install prefix before anything is installed.
function(blanqor_note_existing_folders)
    if(CMAKE_INSTALL_COMPONENT AND NOT BLANQOR_INSTALL_RECORD)
        return()
    endif()
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(folders "")
    if(IS_DIRECTORY "${root}")
        execute_process(COMMAND find "${root}" -xdev -type d OUTPUT_VARIABLE folders
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # And the prefix's own parents, where the install may make the prefix.
    set(parent "${root}")
    while(NOT parent STREQUAL "/")
        get_filename_component(parent "${parent}" DIRECTORY)
        if(IS_DIRECTORY "${parent}")
            string(APPEND folders "${parent}\n")
        endif()
    endwhile()
    set(BLANQOR_FOLDERS_BEFORE "\n${folders}" PARENT_SCOPE)
endfunction()

# Writes the record: the files installed, then the folders made for them.
function(blanqor_write_install_record default_record)
    if(CMAKE_INSTALL_COMPONENT AND NOT BLANQOR_INSTALL_RECORD)
        return()
    endif()
    set(record "${default_record}")
    if(BLANQOR_INSTALL_RECORD)
        set(record "${BLANQOR_INSTALL_RECORD}")
    endif()
    set(made "")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        get_filename_component(folder "${file}" DIRECTORY)
        while(NOT folder STREQUAL "/")
            string(FIND "${BLANQOR_FOLDERS_BEFORE}" "\n${folder}\n" before)
            if(NOT before EQUAL -1)
                break()
            endif()
            list(APPEND made "${folder}/")
            get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
    endforeach()
    list(REMOVE_DUPLICATES made)
    # Sorted backwards, a folder comes before the one that holds it.
    list(SORT made)
    list(REVERSE made)
    string(REPLACE ";" "\n" lines "${CMAKE_INSTALL_MANIFEST_FILES};${made}")
    file(WRITE "${record}" "${lines}\n")
endfunction()
