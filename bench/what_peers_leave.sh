#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What each wiper leaves on the disk, as its user runs it: for each one a
# fresh ext4 image, one file of 4096 numbered markers synced to it, the
# wiper, then the image searched whole for the markers and for the file's
# name. Needs root (loop mounts) and the wipers installed; prints a
# Markdown table. Usage: bench/what_peers_leave.sh [BLANQOR_BENCH]
# where BLANQOR_BENCH is the benchmark's binary, whose --wipe is Blanqor's
# wipe of one drop answered All Files (default: build/default/bench/blanqor_bench).
set -euo pipefail
bench=$(realpath "${1:-build/default/bench/blanqor_bench}")
work=$(mktemp -d)
trap 'umount "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/mnt"
name=secret-name-4711.txt

measure() { # label, then the command; FILE stands for the file's path
    local label=$1 rc
    shift
    truncate -s 64M "$work/img"
    mkfs.ext4 -q -F "$work/img"
    mount -o loop "$work/img" "$work/mnt"
    for i in $(seq -w 0 4095); do printf 'MARKER-%s-%0240d\n' "$i" 0; done >"$work/mnt/$name"
    sync
    set +e
    (cd "$work/mnt" && "${@//FILE/$work/mnt/$name}") >/dev/null 2>&1
    rc=$?
    set -e
    umount "$work/mnt"
    printf '| %s | %s | %s of 4096 | %s |\n' "$label" "$rc" \
        "$(grep -a -o 'MARKER-[0-9]\{4\}' "$work/img" | sort -u | wc -l)" \
        "$(grep -a -o "$name" "$work/img" | wc -l)"
    rm -f "$work/img"
}

echo '| wiper | exit status | markers left | copies of the name on the image |'
echo '| --- | --- | --- | --- |'
measure "blanqor, 1 pass" "$bench" --wipe 4096 1 FILE
measure "blanqor, 3 passes" "$bench" --wipe 4096 3 FILE
measure "shred -n 0 -z -u" shred -n 0 -z -u FILE
measure "shred -u" shred -u FILE
measure "shred --remove=unlink" shred --remove=unlink FILE
command -v srm >/dev/null && measure "srm -ll" srm -ll FILE
command -v wipe >/dev/null && measure "wipe -q -Q1" wipe -q -Q1 -f -s FILE
command -v bleachbit >/dev/null && measure "bleachbit --shred" bleachbit --shred FILE
measure "rm" rm FILE
