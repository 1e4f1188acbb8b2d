#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy over one source file of the build's compile commands,
unless that source passed before with the very same input: its preprocessed
text (every header it reads, the project's and the system's), its command,
the header filter, .clang-tidy and clang-tidy's version. Preprocessing takes
a fraction of a second where clang-tidy takes several, so a run after a
small change checks only what the change reaches.

  tidy_source.py CLANG_TIDY BUILD_DIR HEADER_FILTER STAMP_DIR SOURCE

A pass is remembered in STAMP_DIR, one file per source. Ends with 77 (a
skip, its reason in $BLANQOR_SKIP_NOTES) when this build compiles no such
source.
"""
import hashlib
import json
import os
import shlex
import subprocess
import sys
from pathlib import Path

SKIPPED = 77


def compile_command(build_dir, source):
    commands = json.loads((build_dir / "compile_commands.json").read_text())
    return next((c for c in commands if c["file"] == source), None)


def preprocessed(command):
    """The source as the compiler sees it, from its own command with -E in
    place of compiling to an object."""
    arguments = shlex.split(command["command"])
    kept = []
    skip_next = False
    for argument in arguments:
        if skip_next:
            skip_next = False
        elif argument == "-o":
            skip_next = True
        elif argument != "-c":
            kept.append(argument)
    return subprocess.run(kept + ["-E"], cwd=command["directory"], check=True,
                          capture_output=True).stdout


def input_key(clang_tidy, command, header_filter, source):
    key = hashlib.sha256()
    version = subprocess.run([clang_tidy, "--version"], check=True, capture_output=True).stdout
    config = subprocess.run([clang_tidy, "--dump-config", source], check=True,
                            capture_output=True).stdout
    for part in (version, config, command["command"].encode(), header_filter.encode(),
                 preprocessed(command)):
        key.update(len(part).to_bytes(8, "little"))
        key.update(part)
    return key.hexdigest()


def skip(source, reason):
    notes = os.environ.get("BLANQOR_SKIP_NOTES")
    name = "Sources.PassClangTidy/" + source
    if notes:
        os.makedirs(notes, exist_ok=True)
        Path(notes, name.replace("/", "_")).write_text(f"{name}: {reason}\n")
    print(reason)
    return SKIPPED


def main(clang_tidy, build_dir, header_filter, stamp_dir, source):
    build_dir = Path(build_dir)
    command = compile_command(build_dir, source)
    if command is None:
        return skip(source, "this build compiles no " + source)
    key = input_key(clang_tidy, command, header_filter, source)
    stamp = Path(stamp_dir, source.strip("/").replace("/", "_") + ".passed")
    if stamp.is_file() and stamp.read_text() == key:
        print("passed before with the same input")
        return 0
    checked = subprocess.run([clang_tidy, "-quiet", "-p", str(build_dir),
                              "-header-filter=" + header_filter, source])
    if checked.returncode != 0:
        return 1
    stamp.parent.mkdir(parents=True, exist_ok=True)
    stamp.write_text(key)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
