# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the AppStream description OUT from IN, with the screenshots of
# data/screenshots/ listed under SCREENSHOTS_URL when it is given (AppStream
# accepts only web addresses for them) and none listed otherwise.
#
#   cmake -DIN=… -DOUT=… [-DSCREENSHOTS_URL=https://…] -P Metainfo.cmake

set(pictures
    "question.png|The question before each file: Yes, No or All Files"
    "question-caution.png|A caution under the question where the overwrite may not destroy the old content"
    "options.png|Options: Secure Wipe, No Beep and the buffer size"
    "tile.png|The icon on the desktop while a file is wiped"
    "about.png|About Blanqor")

set(BLANQOR_SCREENSHOTS "")
if(SCREENSHOTS_URL)
    string(REGEX REPLACE "/+$" "" base "${SCREENSHOTS_URL}")
    string(APPEND BLANQOR_SCREENSHOTS "\n  <screenshots>")
    set(type " type=\"default\"")
    foreach(picture IN LISTS pictures)
        string(REPLACE "|" ";" parts "${picture}")
        list(GET parts 0 file)
        list(GET parts 1 caption)
        string(APPEND BLANQOR_SCREENSHOTS
               "\n    <screenshot${type}>\n      <caption>${caption}</caption>"
               "\n      <image>${base}/${file}</image>\n    </screenshot>")
        set(type "")
    endforeach()
    string(APPEND BLANQOR_SCREENSHOTS "\n  </screenshots>")
endif()
configure_file(${IN} ${OUT} @ONLY)
