#!/usr/bin/env python3
"""Fails when the units of a source folder include each other in a circle.

A unit is a header with its source files (VorlenController.h, VorlenController.cpp and
VorlenController_keys.cpp are one unit); unit A depends on unit B when any file of A has
`#include "B.h"`. Headers from other folders are ignored. Prints every circle found.
Usage: check_include_cycles.py FOLDER...
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def graph(folder: pathlib.Path) -> dict:
    headers = {p.stem for p in folder.glob("*.h")}
    edges = {}
    for path in sorted(list(folder.glob("*.h")) + list(folder.glob("*.cpp"))):
        unit = path.stem
        # VorlenController_keys.cpp belongs to VorlenController when that header exists.
        if unit not in headers and "_" in unit and unit.rsplit("_", 1)[0] in headers:
            unit = unit.rsplit("_", 1)[0]
        deps = edges.setdefault(unit, set())
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            stem = pathlib.PurePath(name).stem
            if name.endswith(".h") and stem in headers and stem != unit:
                deps.add(stem)
    return edges


def circles(edges: dict) -> list:
    # Tarjan's strongly connected components; each with more than one unit is a circle.
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            scc = []
            while True:
                w = stack.pop()
                on.discard(w)
                scc.append(w)
                if w == v:
                    break
            if len(scc) > 1:
                found.append(sorted(scc))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main(folders) -> int:
    bad = 0
    for folder in folders:
        for scc in circles(graph(pathlib.Path(folder))):
            print(f"{folder}: include circle among {len(scc)} units: {' '.join(scc)}")
            bad = 1
    return bad


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
