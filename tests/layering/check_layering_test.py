#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layering check on small trees, one fault each: it must name the fault
and fail, and pass the same tree without it."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_layering.py")

# A clean tree: low <- high, each unit a header and its source.
CLEAN = {
    "low/a.h": "",
    "low/a.cpp": '#include "low/a.h"\n',
    "low/b.h": '#include "low/a.h"\n',
    "high/c.cpp": '#include "low/b.h"\n#include <vector>\n#include "local.h"\n',
    "high/local.h": "",
    "main.cpp": '#include "high/c.h"\n',
}
ROOMS = "low: \nhigh: low\n"

# (what, files added or replaced, rooms file or None, the line expected)
CASES = [
    ("an include of a room not declared",
     {"low/d.cpp": '#include "high/local.h"\n'}, None,
     'src/low/d.cpp:1: low includes "high/local.h" but does not depend on high'),
    ("an include of a missing header of a room",
     {"high/e.cpp": '\n#include "low/gone.h"\n'}, None,
     'src/high/e.cpp:2: "low/gone.h" is no file under src/'),
    ("two units using each other",
     {"low/a.cpp": '#include "low/a.h"\n#include "low/b.h"\n'}, None,
     "these units use each other: low/a, low/b"),
    ("a cycle through a relative include",
     {"high/local.h": '#include "c.h"\n', "high/c.h": ""}, None,
     "these units use each other: high/c, high/local"),
    ("a folder without a library",
     {"loose/f.h": ""}, None,
     "src/loose has no glowpad_library"),
    ("a dependency on no room",
     {}, "low: \nhigh: low lost\n",
     "high depends on lost, which is no room"),
    ("rooms depending on each other",
     {}, "low: high\nhigh: low\n",
     "the rooms depend on each other: high, low"),
]


def run(files, rooms):
    with tempfile.TemporaryDirectory(prefix="gplayering") as scratch:
        src = pathlib.Path(scratch) / "src"
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        rooms_file = pathlib.Path(scratch) / "rooms.txt"
        rooms_file.write_text(rooms)
        result = subprocess.run([sys.executable, CHECK, src, rooms_file],
                                capture_output=True, text=True, cwd=scratch)
        return result.returncode, result.stdout.replace(str(src), "src")


def main():
    failures = 0
    status, output = run(CLEAN, ROOMS)
    if status != 0:
        print(f"FAIL the clean tree: exit {status}\n{output}")
        failures += 1
    for what, changes, rooms, expected in CASES:
        status, output = run({**CLEAN, **changes}, rooms or ROOMS)
        lines = output.splitlines()
        if status != 1 or lines != [expected]:
            print(f"FAIL {what}: exit {status}, expected 1 and only\n  {expected}\ngot\n{output}")
            failures += 1
        else:
            print(f"ok   {what}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
