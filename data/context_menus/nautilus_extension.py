# SPDX-License-Identifier: GPL-3.0-or-later
""""Wipe with Blanqor" in the context menu of Nautilus (GNOME Files, 43 and
later, through nautilus-python). Installed as
share/nautilus-python/extensions/blanqor.py.

Offered for a selection of local files and folders, none of them remote; they
go to `blanqor --`, which asks about each one before anything is wiped."""

import os
from gettext import dgettext

import gi

gi.require_version("Nautilus", "4.0")
from gi.repository import GLib, GObject, Nautilus  # noqa: E402


def local_file_paths(files):
    """The paths of `files` (files or folders), or none when one of them is not local."""
    paths = []
    for file in files:
        location = file.get_location()
        path = location.get_path() if location is not None else None
        if path is None:
            return []
        paths.append(path)
    return paths


def wipe(_item, paths):
    # Started in the folder of the first file, the folder on show, as a
    # program started from a folder is: the wipe makes its DELETED.XXX there.
    GLib.spawn_async(
        ["blanqor", "--", *paths],
        working_directory=os.path.dirname(paths[0]),
        flags=GLib.SpawnFlags.SEARCH_PATH,
    )


class BlanqorMenu(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, files):
        paths = local_file_paths(files)
        if not paths:
            return []
        item = Nautilus.MenuItem(
            name="Blanqor::Wipe",
            label=dgettext("blanqor", "Wipe with Blanqor"),
            tip=dgettext("blanqor", "Ask about each file, then overwrite it and delete it"),
            icon="org.blanqor.Blanqor",
        )
        item.connect("activate", wipe, paths)
        return [item]
