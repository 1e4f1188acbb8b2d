#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws bench/chart.svg from the tables of bench/README.md, as the
benchmark printed them: MiB/s per pass for large files, files/s for small
ones, Blanqor against shred, dd + rm, srm, wipe and BleachBit. A wiper the
run did not measure (its program was not installed) has no bars.

  python3 bench/chart.py [README [SVG]]

Needs python3-matplotlib.
"""
import sys
from pathlib import Path

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (after the backend is chosen)

HERE = Path(__file__).resolve().parent

LARGE = {  # label: (wiper at one pass, wiper at three)
    "Blanqor": ("blanqor, 4 KiB buffer", "blanqor, 4 KiB buffer"),
    "shred": ("shred -n 0 -z -u", "shred -u"),
    "dd + rm": ("dd bs=1M + rm", None),
    "srm": ("srm -ll", None),
    "wipe": ("wipe -q -Q1", None),
    "BleachBit": ("bleachbit --shred", None),
}
SMALL = {
    "Blanqor, files": "blanqor, 4 KiB buffer",
    "Blanqor, folder": "blanqor, 4 KiB buffer, folder",
    "shred": ("shred -n 0 -z -u", "shred -u"),
    "find -exec shred, rm -r": ("find -exec shred -n 0 -z -u, rm -r", "find -exec shred -u, rm -r"),
    "srm": ("srm -ll", None),
    "wipe": ("wipe -q -Q1", None),
    "BleachBit": ("bleachbit --shred", None),
}


def tables(text):
    """Every Markdown table of `text`, as a list of rows keyed by header."""
    found, header, rows = [], None, []
    for line in text.splitlines() + [""]:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|"):
            if header:
                found.append(rows)
            header, rows = None, []
        elif header is None:
            header = cells
        elif not set(line) <= set("|- "):
            rows.append(dict(zip(header, cells)))
    return found


def median(cell):
    """The median of a "median (min-max)" cell."""
    return float(cell.split()[0])


def pick(rows, **wanted):
    return next((r for r in rows if all(r.get(k) == v for k, v in wanted.items())), None)


def bars(axes, groups, series, title, unit):
    series = {label: values for label, values in series.items() if any(values)}
    width = 0.8 / len(series)
    for index, (label, values) in enumerate(series.items()):
        positions = [g + (index - (len(series) - 1) / 2) * width for g in range(len(groups))]
        shown = [(p, v) for p, v in zip(positions, values) if v is not None]
        axes.bar([p for p, _ in shown], [v for _, v in shown], width, label=label)
    axes.set_xticks(range(len(groups)), groups)
    axes.set_title(title)
    axes.set_ylabel(unit)
    axes.legend(fontsize="small")


def large_series(rows):
    groups, series = [], {label: [] for label in LARGE}
    for size in ("64 MiB", "1 GiB"):
        for passes in ("1", "3"):
            groups.append(f"{size}\n{passes} pass{'es' if passes != '1' else ''}")
            for label, wipers in LARGE.items():
                wiper = wipers[0 if passes == "1" else 1]
                row = wiper and pick(rows, size=size, cache="warm", wiper=wiper, passes=passes)
                series[label].append(median(row["MiB/s per pass, median (min-max)"]) if row else None)
    return groups, series


def small_series(rows):
    groups, series = [], {label: [] for label in SMALL}
    for files in ("1000", "10000"):
        for passes in ("1", "3"):
            groups.append(f"{int(files):,} files\n{passes} pass{'es' if passes != '1' else ''}")
            for label, wipers in SMALL.items():
                wiper = wipers if isinstance(wipers, str) else wipers[0 if passes == "1" else 1]
                row = wiper and pick(rows, files=files, wiper=wiper, passes=passes)
                series[label].append(median(row["files/s, median (min-max)"]) if row else None)
    return groups, series


def main(readme=HERE / "README.md", svg=HERE / "chart.svg"):
    found = tables(Path(readme).read_text())
    large = next(t for t in found if t and "MiB/s per pass, median (min-max)" in t[0])
    small = next(t for t in found if t and "files/s, median (min-max)" in t[0])
    plt.rcParams["svg.hashsalt"] = "blanqor"
    figure, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2))
    bars(left, *large_series(large), "Large files, warm cache", "MiB/s per pass")
    bars(right, *small_series(small), "Small files of 1-64 KiB", "files/s")
    figure.tight_layout()
    figure.savefig(svg, metadata={"Date": None})


if __name__ == "__main__":
    main(*sys.argv[1:])
