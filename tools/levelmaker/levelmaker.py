#!/usr/bin/env python3
"""Level maker: turns readable ASCII maps into the game's level files and
checks level files.

  levelmaker.py build MAP... [-o DIR]   write taso<N><letter>.dat for each map
  levelmaker.py check DAT...            check level files, print what is wrong
  levelmaker.py show DAT                print a level file as ASCII layers

A map is text:

  # a comment
  wall # 44                  a map character and the palette index it stands for
  start 10 4 0 1 0           column, row, layer, column step, row step (players 1..3)
  layer 0                    16 rows of 69 characters follow; "." is empty
  layer 2 as 0               a copy of an earlier layer
  layer 3 fill 30            every cell of the layer in one colour

Layers that are not given are empty. The level file gets one value a line:
single cells as their value, runs of two or more empty cells as 300 + length,
then the three start records, with CR LF line ends.
"""

import argparse
import pathlib
import sys

COLUMNS, ROWS, LAYERS = 69, 16, 5
LAYER_CELLS = COLUMNS * ROWS
CELLS = LAYER_CELLS * LAYERS
RUN_BASE = 300
# Worm colours and food: never walls.
RESERVED = {1, 2, 3, 255}
# Empty cells a worm needs ahead of it, its start cell included, to begin.
RUNWAY = 6


class MapError(Exception):
    pass


def parse_map(path):
    legend = {".": 0}
    starts = []
    layers = [None] * LAYERS
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    i = 0

    def fail(msg):
        raise MapError(f"{path}:{i + 1}: {msg}")

    while i < len(lines):
        line = lines[i].rstrip()
        words = line.split()
        if not words or words[0].startswith("#"):
            i += 1
            continue
        if words[0] == "wall":
            if len(words) != 3 or len(words[1]) != 1:
                fail("wall CHAR INDEX")
            value = int(words[2])
            if not 4 <= value <= 254:
                fail(f"wall colour {value} is not a wall colour")
            legend[words[1]] = value
        elif words[0] == "start":
            if len(words) != 6:
                fail("start COLUMN ROW LAYER STEPX STEPY")
            starts.append([int(w) for w in words[1:]])
        elif words[0] == "layer":
            z = int(words[1])
            if not 0 <= z < LAYERS or layers[z] is not None:
                fail(f"layer {z} out of range or given twice")
            if len(words) == 4 and words[2] == "as":
                src = int(words[3])
                if not 0 <= src < z or layers[src] is None:
                    fail(f"layer {src} is not given before layer {z}")
                layers[z] = list(layers[src])
            elif len(words) == 4 and words[2] == "fill":
                layers[z] = [int(words[3])] * LAYER_CELLS
            elif len(words) == 2:
                rows = lines[i + 1:i + 1 + ROWS]
                cells = []
                for r, row in enumerate(rows):
                    if len(row) != COLUMNS:
                        i += r + 1
                        fail(f"row has {len(row)} characters, not {COLUMNS}")
                    for ch in row:
                        if ch not in legend:
                            i += r + 1
                            fail(f"character {ch!r} has no wall line")
                        cells.append(legend[ch])
                if len(rows) != ROWS:
                    fail("a layer needs 16 rows")
                layers[z] = cells
                i += ROWS
            else:
                fail("layer N, layer N as M or layer N fill COLOUR")
        else:
            fail(f"unknown line {words[0]!r}")
        i += 1
    if len(starts) != 3:
        raise MapError(f"{path}: three start lines needed, {len(starts)} given")
    cells = []
    for layer in layers:
        cells.extend(layer if layer is not None else [0] * LAYER_CELLS)
    return cells, starts


def encode(cells, starts):
    out = []
    k = 0
    while k < CELLS:
        if cells[k] == 0:
            run = 1
            while k + run < CELLS and cells[k + run] == 0:
                run += 1
            out.append(str(RUN_BASE + run) if run > 1 else "0")
            k += run
        else:
            out.append(str(cells[k]))
            k += 1
    for record in starts:
        out.extend(str(v) for v in record)
    return "".join(v + "\r\n" for v in out).encode("ascii")


def read_level(path):
    """Reads a level file as the game does, and says what is not as we write
    them: each line one plain number, section 1 exactly filled."""
    problems = []
    values = []
    for n, raw in enumerate(pathlib.Path(path).read_bytes().split(b"\n"), 1):
        text = raw.rstrip(b"\r").decode("ascii", "replace")
        if not text and n > 1 and raw == b"":
            continue
        try:
            values.append(int(text))
        except ValueError:
            problems.append(f"line {n}: {text!r} is not a number")
            values.append(0)
    cells = []
    pos = 0
    while len(cells) < CELLS and pos < len(values):
        v = values[pos]
        pos += 1
        if v == RUN_BASE:
            problems.append("a value of 300")
        elif v > RUN_BASE:
            cells.extend([0] * (v - RUN_BASE))
        else:
            cells.append(v & 0xFF)
    if len(cells) != CELLS:
        problems.append(f"section 1 fills {len(cells)} cells, not {CELLS}")
        cells = (cells + [0] * CELLS)[:CELLS]
    rest = values[pos:]
    if len(rest) != 15:
        problems.append(f"{len(rest)} start values, not 15")
    rest = (rest + [0] * 15)[:15]
    starts = [rest[i:i + 5] for i in range(0, 15, 5)]
    return cells, starts, problems


def cell(cells, column, row, layer):
    return cells[layer * LAYER_CELLS + (row - 1) * COLUMNS + (column - 1)]


def check(cells, starts):
    problems = []
    walls = {v for v in cells if v != 0}
    bad = sorted(walls & RESERVED)
    if bad:
        problems.append(f"walls in worm or food colours {bad}")
    for p, (column, row, layer, dx, dy) in enumerate(starts, 1):
        if not (1 <= column <= COLUMNS and 1 <= row <= ROWS and 0 <= layer < LAYERS):
            problems.append(f"worm {p} starts outside the field")
        if sorted((abs(dx), abs(dy))) != [0, 1]:
            problems.append(f"worm {p} steps {dx},{dy}: exactly one must be -1 or +1")
    if problems:
        return problems
    # With fewer layers in play a start layer is lowered to the last one, so
    # every worm needs its runway free in each layer it may be lowered to, and
    # the runways of the worms must not meet whatever the number of layers.
    for count in range(1, LAYERS + 1):
        taken = {}
        for p, (column, row, layer, dx, dy) in enumerate(starts, 1):
            z = min(layer, count - 1)
            for step in range(RUNWAY):
                c, r = column + step * dx, row + step * dy
                if not (1 <= c <= COLUMNS and 1 <= r <= ROWS):
                    problems.append(f"worm {p} meets the edge within {RUNWAY} cells")
                    break
                if cell(cells, c, r, z) != 0:
                    problems.append(f"worm {p} has no room to start on layer {z} ({count} layers)")
                    break
                if (c, r, z) in taken:
                    problems.append(f"worms {taken[(c, r, z)]} and {p} start in each other's way ({count} layers)")
                    break
                taken[(c, r, z)] = p
    # Every empty cell of the layers in play must be reachable, or food may
    # land where no worm can get it. Edges and layer changes are taken at
    # their strictest: no wrapping, one layer up or down at a time.
    for count in range(1, LAYERS + 1):
        column, row, layer = starts[0][:3]
        first = (column, row, min(layer, count - 1))
        seen = {first}
        todo = [first]
        while todo:
            c, r, z = todo.pop()
            for nc, nr, nz in ((c + 1, r, z), (c - 1, r, z), (c, r + 1, z), (c, r - 1, z), (c, r, z + 1), (c, r, z - 1)):
                if (1 <= nc <= COLUMNS and 1 <= nr <= ROWS and 0 <= nz < count and (nc, nr, nz) not in seen
                        and cell(cells, nc, nr, nz) == 0):
                    seen.add((nc, nr, nz))
                    todo.append((nc, nr, nz))
        empty = sum(1 for z in range(count) for r in range(1, ROWS + 1) for c in range(1, COLUMNS + 1)
                    if cell(cells, c, r, z) == 0)
        if len(seen) != empty:
            problems.append(f"{empty - len(seen)} empty cells cannot be reached ({count} layers)")
    return sorted(set(problems))


def show(cells, starts):
    marks = {}
    for p, (column, row, layer, _, _) in enumerate(starts, 1):
        marks[(column, row, layer)] = str(p)
    for z in range(LAYERS):
        print(f"layer {z}")
        for r in range(1, ROWS + 1):
            line = ""
            for c in range(1, COLUMNS + 1):
                v = cell(cells, c, r, z)
                line += marks.get((c, r, z), "." if v == 0 else "#")
            print(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    b = sub.add_parser("build")
    b.add_argument("maps", nargs="+")
    b.add_argument("-o", "--out", default=".")
    c = sub.add_parser("check")
    c.add_argument("files", nargs="+")
    s = sub.add_parser("show")
    s.add_argument("file")
    args = parser.parse_args()

    failed = False
    if args.command == "build":
        for m in args.maps:
            try:
                cells, starts = parse_map(m)
            except (MapError, ValueError) as e:
                print(e, file=sys.stderr)
                failed = True
                continue
            problems = check(cells, starts)
            for problem in problems:
                print(f"{m}: {problem}", file=sys.stderr)
            if problems:
                failed = True
                continue
            name = pathlib.Path(m).with_suffix(".dat").name
            (pathlib.Path(args.out) / name).write_bytes(encode(cells, starts))
    elif args.command == "check":
        for f in args.files:
            cells, starts, problems = read_level(f)
            problems += check(cells, starts)
            for problem in problems:
                print(f"{f}: {problem}")
            failed |= bool(problems)
    else:
        cells, starts, problems = read_level(args.file)
        for problem in problems:
            print(problem)
        show(cells, starts)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
