# SPDX-License-Identifier: GPL-3.0-or-later
"""Loads a file manager's menu extension as its file manager would and asks
it for the menu of each selection, the way the file manager asks; activates
the first item offered, as a click on it would.

    python3 menu_extension_driver.py EXTENSION HOST RECORD SELECTION...

HOST is Nautilus or Caja; each SELECTION is paths or URIs joined by "\\n".
The program the item starts must write its current directory and its
arguments to RECORD, each ended by a NUL. Prints one JSON list with, per
selection, the labels offered and the directory and arguments the started
program received (null and none when nothing was started)."""

import importlib.util
import json
import os
import sys
import time

from gi.repository import Gio


class FileInfo:
    """What the extension asks of a file manager's file."""

    def __init__(self, name):
        self._location = Gio.File.new_for_commandline_arg(name)
        path = self._location.get_path()
        self._directory = path is not None and os.path.isdir(path)

    def get_location(self):
        return self._location

    def is_directory(self):
        return self._directory


def load(path):
    found = importlib.util.spec_from_file_location("extension", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def started_with(record, timeout=20):
    until = time.monotonic() + timeout
    while not os.path.exists(record):
        if time.monotonic() > until:
            return None
        time.sleep(0.05)
    with open(record, "rb") as file:
        arguments = file.read().split(b"\0")[:-1]
    os.remove(record)
    return [os.fsdecode(argument) for argument in arguments]


def main(extension, host, record, *selections):
    provider = load(extension).BlanqorMenu()
    answers = []
    for selection in selections:
        files = [FileInfo(name) for name in selection.split("\n")]
        if host == "Caja":
            items = provider.get_file_items(None, files)
        else:
            items = provider.get_file_items(files)
        labels = [item.props.label for item in items]
        started = [None]
        if items:
            items[0].activate()
            started = started_with(record) or started
        answers.append({"labels": labels, "directory": started[0], "arguments": started[1:]})
    print(json.dumps(answers))


if __name__ == "__main__":
    main(*sys.argv[1:])
