# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package of the desktop program. After a build, `cpack` in the
# build directory writes blanqor_<version>_<arch>.deb with what
# `cmake --install` puts under /usr.

set(BLANQOR_PACKAGE_CONTACT "The Blanqor developers <developers@blanqor.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
# The description below holds quotes and semicolons, which CPack would
# otherwise write into its own CMake files unescaped.
set(CPACK_VERBATIM_VARIABLES ON)
# What `cmake --install` installed is listed in install_manifest.txt, which
# its uninstall reads. Installing one named component makes CPack's own
# install write install_manifest_Unspecified.txt instead of replacing it.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_PACKAGE_NAME blanqor)
set(CPACK_PACKAGE_VENDOR "The Blanqor developers")
set(CPACK_PACKAGE_CONTACT ${BLANQOR_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "destroy files by overwriting them before deleting them")
# Lines of at most 80 characters, as apt shows them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Blanqor sits on the desktop as a small icon. Files dropped on it, or given\n"
    "to it with \"Wipe with Blanqor\" in a file manager's context menu, are\n"
    "wiped one by one after a question each: overwritten in place with 0xFF\n"
    "(or 0xFF, 0x00 and 0xF6 with Secure Wipe), synced to the disk, renamed\n"
    "and deleted.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so dpkg-shlibdeps cannot see them: the X11
# platform plugin; on Wayland the native one; the sounds of the questions;
# Qt's own texts in the user's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, sound-theme-freedesktop, qt6-translations-l10n")
# What the context-menu entries of Nautilus and Caja need to be loaded.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-nautilus, python3-caja")

include(CPack)
