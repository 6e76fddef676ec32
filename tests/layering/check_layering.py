#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the #include lines under SRC against the declared room graph.

  check_layering.py SRC ROOMS

ROOMS holds one line a room, "room: dependency...", as glowpad_library writes
it. A room (a folder of SRC) may include its own headers and those of the
rooms it declares; no two units (a header and its source, e.g. sysex/midi_file)
may use each other, directly or around a longer cycle, and the declared graph
has no cycle either. Exits 1 with one line a fault.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".cpp"}


def read_rooms(path):
    rooms = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        room, _, deps = line.partition(":")
        rooms[room.strip()] = set(deps.split())
    return rooms


def unit_of(relative):
    return relative.with_suffix("").as_posix()


def includes_of(src, rooms):
    """(including file, line number, included text, included file or None), for every file of a room."""
    for path in sorted(src.rglob("*")):
        relative = path.relative_to(src)
        if path.suffix not in SOURCE_SUFFIXES or len(relative.parts) < 2:
            continue  # main.cpp and the like belong to no room
        text = path.read_text(errors="replace")
        for match in INCLUDE.finditer(text):
            included = match.group(1)
            line = text.count("\n", 0, match.start()) + 1
            target = None
            if included.split("/")[0] in rooms and (src / included).is_file():
                target = pathlib.Path(included)
            elif (path.parent / included).is_file():
                target = (path.parent / included).resolve().relative_to(src.resolve())
            yield relative, line, included, target


def cycles(edges):
    """The strongly connected components with more than one node (Tarjan's algorithm)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(edges.get(node, ())):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def check(src, rooms):
    faults = []
    for room, deps in sorted(rooms.items()):
        for dep in sorted(deps - rooms.keys()):
            faults.append(f"{room} depends on {dep}, which is no room")
    for folder in sorted(p.name for p in src.iterdir() if p.is_dir()):
        if folder not in rooms:
            faults.append(f"src/{folder} has no glowpad_library")
    for component in cycles(rooms):
        faults.append("the rooms depend on each other: " + ", ".join(component))

    unit_edges = {}
    for relative, line, included, target in includes_of(src, rooms):
        room = relative.parts[0]
        where = f"src/{relative.as_posix()}:{line}"
        if target is None:
            if included.split("/")[0] in rooms:
                faults.append(f'{where}: "{included}" is no file under src/')
            continue
        used = target.parts[0]
        if used != room and used not in rooms.get(room, set()):
            faults.append(f'{where}: {room} includes "{included}" but does not depend on {used}')
        a, b = unit_of(relative), unit_of(target)
        if a != b:
            unit_edges.setdefault(a, set()).add(b)
    for component in cycles(unit_edges):
        faults.append("these units use each other: " + ", ".join(component))
    return faults


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(argv[1])
    faults = check(src, read_rooms(argv[2]))
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"layering: every #include under {src} follows the declared rooms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
