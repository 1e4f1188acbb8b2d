# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a translated manual page OUT from IN, the translation po4a wrote of
# data/blanqor.1.in, with the version in it as in the English page.
#
#   cmake -DIN=… -DOUT=… -DPROJECT_VERSION=… -P ManualPage.cmake

configure_file(${IN} ${OUT} @ONLY)
