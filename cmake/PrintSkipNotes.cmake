# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the reasons that the skipped tests of the last run left in NOTES.
#
#   cmake -DNOTES=<build>/Testing/skipped -P PrintSkipNotes.cmake
file(GLOB notes "${NOTES}/*")
if(notes)
    list(SORT notes)
    message("Why they did not run:")
    foreach(note IN LISTS notes)
        file(READ "${note}" text)
        string(STRIP "${text}" text)
        message("  ${text}")
    endforeach()
endif()
