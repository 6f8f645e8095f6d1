#!/usr/bin/env python3
"""Draws the bundled levels that are made of figures into levels/maps.

Usage: level_maps.py [--only FILE...] [--check] [--tool PATH]

Each level below is one figure, drawn layer by layer from a few shapes
(bands, rings, rooms, combs, slants, arrows) whose sizes and doors set how hard it
is. The starts are the first of a series of start triples with which the
level tool's strict check passes: triples drawn by a generator seeded by the
level's place in the list, then a fixed list; so a map is drawn the same way
every time.
The maps not named here are drawn by hand. --check: fail when a map on disk
is not what this script draws.
"""
import argparse
import concurrent.futures
import math
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
W, H, LAYERS = 69, 16, 5
MARKS = "#=%+*"  # the wall character of each layer


class Field:
    def __init__(self):
        self.cells = [[["."] * W for _ in range(H)] for _ in range(LAYERS)]

    def put(self, z, c, r, wall=True):
        """Column c 1..69 and row r 1..16, wrapping."""
        self.cells[z][(r - 1) % H][(c - 1) % W] = MARKS[z] if wall else "."

    def wall(self, z, c, r):
        return self.cells[z][(r - 1) % H][(c - 1) % W] != "."

    def rect(self, z, c0, r0, c1, r1, wall=True):
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                self.put(z, c, r, wall)

    def hline(self, z, r, c0, c1, wall=True):
        self.rect(z, c0, r, c1, r, wall)

    def vline(self, z, c, r0, r1, wall=True):
        self.rect(z, c, r0, c, r1, wall)

    def box(self, z, c0, r0, c1, r1):
        self.hline(z, r0, c0, c1)
        self.hline(z, r1, c0, c1)
        self.vline(z, c0, r0, r1)
        self.vline(z, c1, r0, r1)

    def copy(self, z, to):
        for r in range(H):
            for c in range(W):
                self.cells[to][r][c] = MARKS[to] if self.cells[z][r][c] != "." else "."

    def rows(self, z):
        return ["".join(row) for row in self.cells[z]]


# Figures. Each draws into a Field from its parameters; the layers it leaves
# empty stay open.

def shelves(f, gap, layers, stagger=True, openings=None):
    """Full-length shelves across the lower layers, each layer's shelves
    between the rows of the layer above, so a worm climbs from band to band;
    on the top layer the same shelves with wide gaps, or whole but for
    `openings` (a count and a width) a shelf, each shelf's a little along
    from the one above."""
    for z in range(LAYERS):
        if z not in layers:
            continue
        offset = (z * gap // 2) % gap if stagger else 0
        for k, r in enumerate(range(1 + offset, H + 1, gap)):
            if z == 0 and openings is None:
                for c0 in range(1, W + 1, 23):
                    f.hline(0, r, c0 + 4, c0 + 4 + 23 - 10)
            else:
                f.hline(z, r, 1, W)
                if z == 0:
                    count, width = openings
                    for i in range(count):
                        c = 1 + (i * W // count + k * W // (2 * count)) % W
                        f.hline(0, r, c, c + width - 1, wall=False)


def in_opening(c, line, count, width):
    """Whether column c is in one of the `count` openings of width `width`
    of a line, spread along the field and each line's a little along from
    the line above."""
    for i in range(count):
        start = (i * W // count + line * W // (2 * count)) % W
        if (c - 1 - start) % W < width:
            return True
    return False


def posts(f, spacing, layers, length, stagger=True, first=2):
    """Full-height posts on the lower layers, each layer's between the posts
    of the layer above (or all at the same columns); on the top layer short
    posts of the same beat."""
    for z in layers:
        offset = (z * spacing // 2) % spacing if stagger else 0
        for c in range(first + offset, W + 1, spacing):
            if z == 0 and (c // spacing) % 2:
                f.vline(0, c, 4, 4 + length - 1)
            elif z == 0:
                f.vline(0, c, 13 - length + 1, 13)
            else:
                f.vline(z, c, 1, H)


def rooms(f, columns, rows, layers, doors_top, door_rows=3):
    """A grid of rooms: closed on the lower layers, reached only by a layer
    change from the room above; on the top layer the same grid with doors."""
    xs = [1 + round(i * W / columns) for i in range(columns)]
    ys = [1 + round(j * H / rows) for j in range(rows)]
    for z in layers:
        for x in xs:
            f.vline(z, x, 1, H)
        for y in ys:
            f.hline(z, y, 1, W)
        if z == 0:
            # Doors: wide gaps in the middle of every wall.
            for i, x in enumerate(xs):
                nx = xs[(i + 1) % len(xs)] + (W if i + 1 == len(xs) else 0)
                for y in ys:
                    mid = (x + nx) // 2
                    f.hline(0, y, mid - doors_top // 2, mid + doors_top // 2, wall=False)
            for j, y in enumerate(ys):
                ny = ys[(j + 1) % len(ys)] + (H if j + 1 == len(ys) else 0)
                for x in xs:
                    mid = (y + ny) // 2
                    f.vline(0, x, mid - 1, mid - 1 + door_rows - 1, wall=False)


def rings(f, count, layers, closed, step=2, inset=6, top=3, door=(4, 7)):
    """Rings round the middle of the field; on each layer the doors of the
    rings face another side, and on the layers in `closed` the rings have no
    doors at all, so their insides are reached only from another layer."""
    for z in layers:
        for k in range(count):
            c0, r0 = 6 + inset * k, top + step * k
            c1, r1 = W + 1 - c0, H + 1 - r0
            if c1 - c0 < 4 or r1 - r0 < 2:
                break
            f.box(z, c0, r0, c1, r1)
            if z in closed:
                continue
            # Two doors facing each other, on sides that turn with the layer.
            if (z + k) % 2 == 0:
                for c in (c0, c1):
                    top_row = (r0 + r1) // 2 + 1 - door[0] // 2
                    f.vline(z, c, top_row, top_row + door[0] - 1, wall=False)
            else:
                for r in (r0, r1):
                    left = (c0 + c1) // 2 - door[1] // 2
                    f.hline(z, r, left, left + door[1] - 1, wall=False)


def combs(f, spacing, layers, tooth):
    """Combs: a back along the top edge, teeth from it and from the bottom
    edge in turn, each layer's teeth half a beat on from the layer above, so
    the way along a layer winds round every tooth and the way through the
    layers goes straight."""
    for z in layers:
        f.hline(z, 1, 1, W)
        offset = (z * spacing // 2) % spacing
        for i, c in enumerate(range(3 + offset, W - 1, spacing)):
            if i % 2 == 0:
                f.vline(z, c, 1, tooth)
            else:
                f.vline(z, c, H - tooth + 1, H)


def slants(f, spacing, layers, broken=(7, 10)):
    """Slanting walls across the field, leaning one way on the even layers and
    the other on the odd ones; on the top layer they stop short of the edges
    and are broken in the middle, so the layer stays one."""
    for z in layers:
        lean = 1 if z % 2 == 0 else -1
        for start in range(0, W, spacing):
            for r in range(1, H + 1):
                if (z == 0 and (broken[0] <= r <= broken[1] or r <= 2 or r >= H - 1)) or r in (1, H):
                    continue
                c = start + lean * 2 * r
                f.put(z, c, r)
                f.put(z, c + 1, r)


def checker(f, size, layers, turn=True, both=False):
    """A board of boxes: on each lower layer every other box is closed, the
    others open, turning from layer to layer; on the top layer every box has
    a door."""
    for z in layers:
        for i, c0 in enumerate(range(2, W - size, size + 2)):
            for j, r0 in enumerate(range(2, H - 3, 5)):
                c1, r1 = c0 + size, r0 + 3
                if z == 0:
                    f.box(0, c0, r0, c1, r1)
                    for r in (r0, r1) if both else (r0 if (i + j) % 2 else r1,):
                        f.hline(0, r, c0 + 1, c1 - 1, wall=False)
                elif (i + j + (z if turn else 0)) % 2 == 0:
                    f.box(z, c0, r0, c1, r1)


def cross(f, layers, arm_gap, columns=(23, 47), rows=(1, 9), door=None):
    """A cross of two walls each way across the lower layers, which cuts them
    into four courts; on the top layer the cross has an opening at its
    middle and at the ends of its arms (`door` rows tall, or all but the
    ends of each stretch)."""
    for z in layers:
        for c in columns:
            f.vline(z, c, 1, H)
        for r in rows:
            f.hline(z, r, 1, W)
        if z == 0:
            for c in columns:
                for r0, r1 in zip(rows, rows[1:] + (rows[0] + H,)):
                    if door is None:
                        f.vline(0, c, r0 + 2, r1 - 2, wall=False)
                    else:
                        middle = (r0 + r1) // 2
                        f.vline(0, c, middle - door // 2, middle - door // 2 + door - 1, wall=False)
            for r in rows:
                for c0, c1 in zip((0,) + columns, columns + (W + 1,)):
                    middle = (c0 + c1) // 2
                    f.hline(0, r, middle - arm_gap // 2, middle + arm_gap // 2, wall=False)


def diamonds(f, layers, sizes, centres):
    """Nested diamonds round points of the field, on each layer round another
    point: closed on the lower layers, so their insides are reached from
    another layer; on the top layer each diamond has its four tips open."""
    for z in layers:
        cx, cy = centres[z % len(centres)]
        for k in sizes:
            for dy in range(-k, k + 1):
                dx = 2 * (k - abs(dy))
                r = cy + dy
                if not 1 <= r <= H or (z == 0 and (abs(dy) <= 1 or abs(dy) >= k)):
                    continue
                for c in (cx - dx - 1, cx - dx, cx + dx, cx + dx + 1):
                    f.put(z, c, r)


def zigzags(f, layers, gap, depth, stagger=True, openings=None):
    """Zigzag walls along the field: whole on the lower layers, where they cut
    each layer into lanes, each layer's between the walls of the layer
    above; on the top layer their crests are left out, a row of cups."""
    for z in layers:
        offset = (z * gap // 2) % gap if stagger else 0
        # Up and down by a row a column, with two columns flat at each turn,
        # so that no turn leaves a pocket one cell wide.
        shape = [0] * 3 + list(range(1, depth)) + [depth] * 3 + list(range(depth - 1, 0, -1))
        for base in range(2 + offset, H + 1, gap):
            if z == 0 and base + depth >= H and openings is None:
                continue  # on the top layer, no zigzag against the bottom edge
            line = (base - 2 - offset) // gap
            for c in range(1, W + 1):
                k = (c - 1) % len(shape)
                # On the top layer the crests are left out, and the field's
                # last columns, where a zigzag would not close; or the
                # zigzag is whole but for its openings.
                if z == 0 and openings is None and (k < 3 or c > W - W % len(shape)):
                    continue
                if z == 0 and openings is not None and in_opening(c, line, *openings):
                    continue
                r, before = base + shape[k], base + shape[k - 1]
                f.vline(z, c, min(r, before), max(r, before))


def windows(f, layers, width, height):
    """A wall of windows: the lower layers are walled whole but for rows of
    windows, which are reached only from the layer above; on the top layer
    the window frames alone."""
    for z in layers:
        shift = (z * (width + 2) // 2) if z % 2 else 0
        if z != 0:
            f.rect(z, 1, 1, W, H)
        for c0 in range(4 + shift % (width + 4), W - width - 1, width + 4):
            for r0 in range(3, H - height, height + 3):
                if z == 0:
                    f.box(0, c0 - 1, r0 - 1, c0 + width, r0 + height)
                    f.hline(0, r0 - 1, c0 + 1, c0 + width - 2, wall=False)
                    f.hline(0, r0 + height, c0 + 1, c0 + width - 2, wall=False)
                else:
                    f.rect(z, c0, r0, c0 + width - 1, r0 + height - 1, wall=False)


def ladder(f, layers, rung, gap=0):
    """A ladder along the field: two rails, and rungs between them that stand
    on each layer where the layer above has its gaps, so the way along it
    climbs from layer to layer."""
    for z in layers:
        for r in (5, 12):
            f.hline(z, r, 1 if z else 4, W if z else W - 3)
            if z == 0 and gap:
                f.hline(0, r, 35 - gap // 2, 35 + gap // 2, wall=False)  # a way through the middle
        offset = (z * rung // 2) % rung
        for c in range(4 + offset, W - 3, rung):
            f.vline(z, c, 6, 11 if z else 8)


def grid(f, layers, spacing_x, spacing_y, door, stagger=True):
    """A hash of long walls across the field; each layer's walls where the
    layer above has its open squares, and on the top layer doors at every
    crossing."""
    for z in layers:
        ox = (z * spacing_x // 2) % spacing_x if stagger else 0
        oy = (z * spacing_y // 2) % spacing_y if stagger else 0
        for c in range(5 + ox, W + 1, spacing_x):
            f.vline(z, c, 1, H)
        for r in range(4 + oy, H + 1, spacing_y):
            f.hline(z, r, 1, W)
        if z == 0:
            for c in range(5 + ox, W + 1, spacing_x):
                for r in range(4 + oy, H + 1, spacing_y):
                    f.rect(0, c - door, r - 1, c + door, r + 1, wall=False)


def bricks(f, layers, length, course, stagger=True):
    """A brick wall: courses of bricks with joints between them, each course's
    joints half a brick on from the course below, and each layer's courses
    between those of the layer above."""
    for z in layers:
        oy = (z * course // 2) % course if stagger else 0
        for k, r in enumerate(range(1 + oy, H + 1, course)):
            ox = (k * (length + 2) // 2 + (z * 3 if stagger else 0)) % (length + 2)
            for c in range(1 + ox, W + 1, length + 2):
                f.hline(z, r, c, min(c + length - 1, W))
            # No joint one cell wide where the course comes round the edge.
            if f.wall(z, W - 1, r) and not f.wall(z, W, r) and f.wall(z, 1, r):
                f.put(z, W, r)
            if not f.wall(z, 1, r) and f.wall(z, 2, r) and f.wall(z, W, r):
                f.put(z, 1, r)


def waves(f, layers, gap, height, stagger=True, openings=None):
    """Waves along the field, whole on the lower layers, where they part each
    layer into lanes that rise and fall, each layer's between the waves of
    the layer above; on the top layer every wave is broken at its crests."""
    for z in layers:
        offset = (z * gap // 2) % gap if stagger else 0
        for line, base in enumerate(range(3 + offset, H + 1, gap)):
            for c in range(1, W + 1):
                r = base + round(height * math.sin(2 * math.pi * (c - 1) / 23))
                if z == 0 and openings is not None:
                    if not in_opening(c, line, *openings):
                        f.put(0, c, r)
                        if abs(math.cos(2 * math.pi * (c - 1) / 23)) > 0.8:
                            f.put(0, c, r + 1)
                    continue
                if z == 0 and (abs(math.cos(2 * math.pi * (c - 1) / 23)) < 0.3 or c in (1, W) or r <= 1 or r >= H - 1):
                    continue
                f.put(z, c, r)
                if z and abs(math.cos(2 * math.pi * (c - 1) / 23)) > 0.8:
                    f.put(z, c, r + 1)  # the steep part of a wave, closed


def arrows(f, layers, size, spacing, rows):
    """Arrows in rows along the field: each a chevron of two short slanting
    strokes, pointing right on the even layers and left on the odd ones,
    each layer's between those of the layer above."""
    for z in layers:
        point = 1 if z % 2 == 0 else -1
        offset = (z * spacing // 2) % spacing
        for cy in rows:
            for cx in range(8 + offset, W - 4, spacing):
                # The tip is solid, so its inside leaves no pocket one cell wide.
                for c in range(cx - 3 * point, cx + point, point):
                    f.put(z, c, cy)
                for d in range(1, size + 1):
                    for r in (cy - d, cy + d):
                        f.put(z, cx - 2 * d * point, r)
                        f.put(z, cx - (2 * d + 1) * point, r)


FIGURES = {f.__name__: f for f in (shelves, posts, rooms, rings, combs, slants, checker, cross, diamonds, zigzags, windows, ladder,
                                          grid, bricks, waves, arrows)}

# Start triples after the searched ones: worms 1 and 2 on either side of the
# middle, each as far from it as the other, heading along their rows in turn;
# worm 3 near the top or the bottom edge, as far from the middle on the whole.
# The first triple that passes the check is kept.
START_TRIPLES = [
    ((35 - a, r, 0, 1, 0), (35 + a, H + 1 - r, 0, -1, 0), (33 + k + a % 5, r3, 0, d3, 0))
    for a, r in ((12, 5), (14, 4), (10, 6), (16, 5), (13, 3), (11, 4), (15, 6), (17, 4))
    for k, r3, d3 in ((0, 2, 1), (2, 15, -1), (-3, 3, -1), (4, 14, 1), (-1, 16, 1), (1, 1, -1))
] + [
    # Heading along their columns, for figures that leave no row open.
    ((35 - a, 3, 0, 0, 1), (35 + a, H - 2, 0, 0, -1), (33 + k + a % 5, r3, 0, 0, d3))
    for a in (12, 14, 10, 16, 13, 11, 15, 17)
    for k, r3, d3 in ((0, 4, 1), (2, 13, -1), (-3, 2, 1), (4, 15, -1), (-1, 5, 1), (1, 12, -1))
] + [
    # In the rows round the middle, for figures open only there.
    ((35 - a, r, 0, 1, 0), (35 + a, H + 1 - r, 0, -1, 0), (33 + k + a % 5, r3, 0, d3, 0))
    for a, r in ((12, 7), (10, 7), (14, 7), (16, 7), (11, 7), (13, 7), (15, 7), (9, 7))
    for k, r3, d3 in ((0, 8, 1), (-2, 9, -1), (3, 8, -1), (1, 9, 1))
]


def draw(level):
    f = Field()
    for figure, params in level["figures"]:
        FIGURES[figure](f, **params)
    return f


def map_text(level, f, starts):
    lines = [f"# {level['name']}", f"# Idea: {level['idea']}"]
    if level.get("checks"):
        lines.append("# Check: " + ", ".join(level["checks"]))
    if level.get("view") == "top":
        lines.append("# Picture: top")
    for z, colour in enumerate(level["colours"]):
        lines.append(f"wall {MARKS[z]} {colour}")
    for s in starts:
        lines.append("start " + " ".join(map(str, s)))
    for z in range(LAYERS):
        rows = f.rows(z)
        if all(row == "." * W for row in rows):
            continue
        lines.append(f"layer {z}")
        lines.extend(rows)
    return "\n".join(lines) + "\n"


def passes(tool, text, name):
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        done = subprocess.run([tool, "check", "--strict", path], capture_output=True, text=True)
        return done.returncode == 0, done.stdout


def searched_triples(f, turn, count=1000):
    """Further triples, drawn from a generator seeded by the level's place:
    worms 1 and 2 across the middle from each other, worm 3 about as far from
    the middle as they are, each with ten empty cells ahead."""
    draw = random.Random(1000 + turn)
    directions = ((1, 0), (-1, 0), (0, 1), (0, -1))

    def free(c, r, dx, dy):
        return all(not f.wall(0, c + i * dx, r + i * dy) for i in range(11))

    found = []
    for _ in range(count * 50):
        if len(found) == count:
            break
        c, r = draw.randint(1, W), draw.randint(1, H)
        dx, dy = directions[draw.randrange(4)]
        c3, r3 = draw.randint(1, W), draw.randint(1, H)
        dx3, dy3 = directions[draw.randrange(4)]
        def away(c, r):
            return abs(c - 35) / W + abs(r - 8.5) / H

        if abs(away(c, r) - away(c3, r3)) > 0.06:
            continue
        if free(c, r, dx, dy) and free(W + 1 - c, H + 1 - r, -dx, -dy) and free(c3, r3, dx3, dy3):
            found.append(((c, r, 0, dx, dy), (W + 1 - c, H + 1 - r, 0, -dx, -dy), (c3, r3, 0, dx3, dy3)))
    return found


def make(level, tool, turn):
    f = draw(level)
    first = None
    # Each level begins the list at its own place, so that the starts differ.
    at = (turn * 13) % len(START_TRIPLES)
    triples = level.get("starts", []) + searched_triples(f, turn) + START_TRIPLES[at:] + START_TRIPLES[:at]
    for starts in triples:
        text = map_text(level, f, starts)
        ok, said = passes(tool, text, level["file"])
        if ok:
            return text, ""
        if first is None or said.count("\n") < first.count("\n"):
            first = said
    return None, first


# name, idea, figures; the sets' order is the difficulty's (level_sets.py).
def level(file, name, idea, colours, *figures, checks=(), view="side", starts=()):
    return {"file": file, "name": name, "idea": idea, "colours": colours, "checks": list(checks), "view": view,
            "starts": list(starts),
            "figures": [(figure, params) for figure, params in figures]}


BLUE, CYAN, YELLOW = (52, 204, 172, 200, 180), (176, 56, 212, 184, 168), (210, 54, 178, 208, 12)
WARM, COOL = (200, 50, 180, 216, 172), (172, 54, 208, 56, 198)
ALL = [0, 1, 2, 3, 4]

LEVELS = [
    level("taso7a.map", "Nuolet", "Two rows of arrows on the top layer, pointing along the field; on layer 1 "
          "arrows pointing back, between those of the top layer.", BLUE,
          ("arrows", dict(layers=[0, 1], size=2, spacing=12, rows=(4, 12)))),
    level("taso6a.map", "Paalurivi", "Rows of short posts on the top layer; on layer 1 posts from edge to edge, "
          "between those of the top layer.", CYAN, ("posts", dict(spacing=12, layers=[0, 1], length=5)),
          checks=["split1 >= 0.25"]),
    level("taso4a.map", "Kellarit", "Six rooms with wide doors on the top layer; on layer 1 the same rooms are closed, "
          "and their food is reached by stepping down from the room above.", YELLOW,
          ("rooms", dict(columns=3, rows=2, layers=[0, 1], doors_top=11)), checks=["split1 >= 0.5"]),
    level("taso10a.map", "Kehä", "A ring round the middle with two doors on the top layer; on layer 1 it is "
          "closed, so its inside is reached through the top layer.", WARM,
          ("rings", dict(count=1, layers=[0, 1], closed=[1])), checks=["split1 >= 0.25"],
          starts=[((35 - a, 2, 0, 1, 0), (35 + a, 15, 0, -1, 0), (35 + b, r, 0, d, 0))
                  for a in (15, 10, 20) for b, r, d in ((20, 1, -1), (-20, 16, 1), (0, 8, 1), (0, 9, -1))]),
    level("taso9a.map", "Risteys", "A great cross open at its middle on the top layer; on layer 1 it cuts the field "
          "into four courts.", COOL, ("cross", dict(layers=[0, 1], arm_gap=13, columns=(18, 52), door=6)), checks=["split1 >= 0.5"]),
    level("taso2a.map", "Timantit", "Nested diamonds round the middle, their tips open on the top layer; on layer 1 "
          "they stand whole round another point.", BLUE,
          ("diamonds", dict(layers=[0, 1], sizes=[3, 7], centres=[(35, 8), (18, 8)]))),
    level("taso3a.map", "Kampa", "A comb: a back along the top edge, and teeth from it and from the bottom edge in turn.", CYAN,
          ("combs", dict(spacing=12, layers=[0], tooth=10))),
    level("taso8a.map", "Vinot", "Short slanting walls on the top layer, above and below its open middle; on "
          "layer 1 whole slants that lean the other way.", YELLOW, ("slants", dict(spacing=20, layers=[0, 1], broken=(5, 12)))),
    level("taso5a.map", "Tikapuut", "A ladder along the field: two rails, open in the middle, and rungs between them.", WARM,
          ("ladder", dict(layers=[0], rung=12, gap=9)),
          starts=[((35 - a, 4, 0, 1, 0), (35 + a, 13, 0, -1, 0), (35 + b, r, 0, d, 0))
                  for a in (15, 10, 20) for b, r, d in ((0, 10, 1), (0, 9, -1), (20, 1, -1), (-20, 16, 1))]),
    level("taso4c.map", "Shakkilauta", "A board of boxes with a door each on the top layer; below, every other box is "
          "closed, the closed and the open ones changing places from layer to layer.", COOL,
          ("checker", dict(size=8, layers=[0, 1, 2, 3]))),
    level("taso10b.map", "Siksak", "Zigzags along the field: broken on the top layer, whole on three layers below, "
          "each layer's between those of the layer above.", BLUE,
          ("zigzags", dict(layers=[0, 1, 2, 3], gap=6, depth=2)), checks=["split1 >= 0.25"]),
    level("taso4b.map", "Ikkunat", "A wall of windows: the lower layers are walled whole but for their windows, "
          "which are reached only from the layer above; on the top layer the frames alone.", CYAN,
          ("windows", dict(layers=[0, 1, 2], width=7, height=4)), checks=["split1 >= 0.5", "split2 >= 0.5"]),
    level("taso1c.map", "Ristikko", "A hash of long walls with doors at every crossing on the top layer; on the "
          "layers below the walls are whole and stand where the layer above has its squares.", YELLOW,
          ("grid", dict(layers=[0, 1, 2, 3], spacing_x=17, spacing_y=8, door=1)), checks=["split1 >= 0.5"]),
    level("taso3c.map", "Paaluhallit", "Posts from edge to edge at the same columns on every layer part the field "
          "into five halls; on the top layer the posts are shorter, and the halls are joined only above and below "
          "them.", WARM, ("posts", dict(spacing=14, layers=ALL, length=12, stagger=False, first=7)),
          checks=["split1 >= 0.75", "split4 >= 0.75"]),
    level("taso8b.map", "Paalumetsä", "Posts from edge to edge on four lower layers, each layer's between the posts "
          "of the layer above; short posts on the top layer.", COOL,
          ("posts", dict(spacing=10, layers=ALL, length=6)), checks=["split2 >= 0.5"]),
    level("taso6b.map", "Kampakerrokset", "Combs on four layers, each layer's teeth half a beat on from those of the "
          "layer above: the way along a layer winds, the way through the layers goes straight.", BLUE,
          ("combs", dict(spacing=10, layers=[0, 1, 2, 3], tooth=12)), checks=["short0 >= 1.4"]),
    level("taso10c.map", "Kehäkerrokset", "Two rings round the middle through every layer, closed below the top "
          "layer: each ring's inside is reached only through its narrow doors on the top layer.", CYAN,
          ("rings", dict(count=2, layers=ALL, closed=[1, 2, 3, 4], door=(2, 3))),
          checks=["split1 >= 0.5", "split4 >= 0.5"]),
    level("taso3b.map", "Timanttikaivos", "Nested diamonds round a point of each layer, the points moving along the "
          "field from layer to layer; their tips open on the top layer.", YELLOW,
          ("diamonds", dict(layers=ALL, sizes=[4, 7], centres=[(35, 8), (14, 8), (56, 8), (25, 8), (45, 8)]))),
    level("taso5c.map", "Neljä pihaa", "A cross of double walls cuts every lower layer into four courts; on the top "
          "layer it is open at its middle and its arms.", WARM,
          ("cross", dict(layers=ALL, arm_gap=5)), checks=["split1 >= 0.5", "split4 >= 0.5"]),
    level("taso7c.map", "Vinokerrokset", "Slanting walls on every layer, leaning one way on the even layers and the "
          "other on the odd ones.", COOL, ("slants", dict(spacing=12, layers=ALL)), checks=["short1 >= 1.3"]),
    level("taso9b.map", "Köysitikkaat", "A ladder along the field on four layers, each layer's rungs where the layer "
          "above has its gaps.", BLUE, ("ladder", dict(layers=[0, 1, 2, 3], rung=8))),
    level("taso4d.map", "Laatikot", "A board of narrow boxes on every layer: open at both ends on the top layer, "
          "every other one closed below.", CYAN, ("checker", dict(size=6, layers=ALL, both=True))),
    level("taso10d.map", "Sahalaita", "Close zigzags on every layer, whole below the top layer.", YELLOW,
          ("zigzags", dict(layers=ALL, gap=5, depth=2)), checks=["split1 >= 0.5"]),
    level("taso8e.map", "Ikkunarivit", "Rows of small windows through four walled layers, each layer's windows "
          "between those of the layer above.", WARM, ("windows", dict(layers=[0, 1, 2, 3, 4], width=5, height=3)),
          checks=["split1 >= 0.75"]),
    level("taso1d.map", "Verkko", "A close hash of walls on every layer, each layer's squares where the layer above "
          "has its walls.", COOL, ("grid", dict(layers=ALL, spacing_x=12, spacing_y=8, door=2)),
          checks=["split1 >= 0.5"]),
    level("taso7b.map", "Hyllyportaat", "Close shelves through every layer; on the top layer each shelf has one "
          "narrow opening, by turns at the edge and in the middle, and only there are the bands joined.", BLUE, ("shelves", dict(gap=4, layers=ALL, stagger=False, openings=(1, 3))),
          checks=["split1 >= 0.7", "split4 >= 0.7"]),
    level("taso9d.map", "Kerroshyllyt", "Shelves through every layer; on the top layer each has a single opening "
          "two cells wide, half the field along from the one above, so the way from band to band is long.", WARM,
          ("shelves", dict(gap=5, layers=ALL, stagger=False, openings=(1, 2))), checks=["split1 >= 0.6", "split2 >= 0.6"]),
    level("taso8c.map", "Kivijalka", "A brick wall on every layer, each course's joints half a brick "
          "on from the course below and each layer's courses between those of the layer above.", COOL,
          ("bricks", dict(layers=ALL, length=12, course=3))),
    level("taso3d.map", "Tiheä kampa", "Close combs on every layer, the teeth of each half a beat on from those of "
          "the layer above.", BLUE, ("combs", dict(spacing=6, layers=ALL, tooth=13)), checks=["short1 >= 1.5"]),
    level("taso3e.map", "Sisäkehät", "Three rings round the middle through every layer, closed below the top "
          "layer, their doors on the top layer a cell or two wide: the way in and out of each is one narrow door.", CYAN,
          ("rings", dict(count=3, layers=ALL, closed=[1, 2, 3, 4], inset=5, top=2, door=(1, 2))),
          checks=["split2 >= 0.5", "split4 >= 0.5"]),
    level("taso2b.map", "Timanttiketju", "A chain of nested diamonds on every layer, the chain moved along from "
          "layer to layer.", YELLOW,
          ("diamonds", dict(layers=ALL, sizes=[3, 6], centres=[(18, 8), (52, 8), (35, 8), (10, 8), (60, 8)]))),
    level("taso6c.map", "Ristikkopihat", "A cross of double walls cuts every layer but the top into four courts; on "
          "the top layer it is open only at its middle and in narrow gaps.", WARM,
          ("cross", dict(layers=ALL, arm_gap=3, columns=(12, 58), rows=(4, 12))), checks=["split1 >= 0.5", "split4 >= 0.5"]),
    level("taso5d.map", "Tiheät vinot", "Close slanting walls on every layer, leaning one way on the even layers "
          "and the other on the odd ones.", COOL, ("slants", dict(spacing=8, layers=ALL)), checks=["short1 >= 1.3"]),
    level("taso9c.map", "Tikasrappu", "A ladder on every layer with close rungs, each layer's rungs where the layer "
          "above has its gaps.", BLUE, ("ladder", dict(layers=ALL, rung=5))),
    level("taso6d.map", "Lokerot", "A close board of boxes on every layer: open at both ends on the top layer, "
          "every other box closed below, turning from layer to layer.", CYAN, ("checker", dict(size=4, layers=ALL, both=True))),
    level("taso2d.map", "Maininki", "Long low waves along every layer, whole below the top layer, where they part "
          "each layer into lanes; on the top layer broken at the crests.", COOL,
          ("waves", dict(layers=ALL, gap=6, height=1)), checks=["split1 >= 0.4"]),
    level("taso5e.map", "Hammasrattaat", "Zigzags close on every layer, whole below the top layer, each layer's "
          "between those of the layer above.", YELLOW,
          ("zigzags", dict(layers=ALL, gap=4, depth=1)), checks=["split1 >= 0.7"]),
    level("taso6e.map", "Tiiliseinä", "A brick wall on every layer, each course's joints half a brick on from the "
          "course below and each layer's courses between those of the layer above.", WARM,
          ("bricks", dict(layers=ALL, length=14, course=3))),
    level("taso8d.map", "Aallot", "Waves along every layer, whole below the top layer, where they part each layer "
          "into rising and falling lanes; on the top layer broken at the crests.", COOL,
          ("waves", dict(layers=ALL, gap=6, height=2)), checks=["split1 >= 0.4"]),
    level("taso10e.map", "Ikkunaseinä", "Every layer but the top walled whole but for close rows of windows, each "
          "reached only from the layer next to it.", BLUE, ("windows", dict(layers=ALL, width=4, height=4)),
          checks=["split1 >= 0.9", "split4 >= 0.9"]),
    level("taso1e.map", "Tiheä verkko", "A close hash of walls on every layer, each layer's squares where the layer "
          "above has its walls.", CYAN, ("grid", dict(layers=ALL, spacing_x=10, spacing_y=4, door=1)),
          checks=["split1 >= 0.8"]),
    level("taso4e.map", "Muurilimitys", "A close brick wall on every layer, the bricks short and the courses near.",
          YELLOW, ("bricks", dict(layers=ALL, length=10, course=3))),
    level("taso2e.map", "Myrskyaallot", "High waves close on every layer, whole below the top layer.", WARM,
          ("waves", dict(layers=ALL, gap=4, height=2)), checks=["split1 >= 0.5"]),
]
# Set by set, level by level: the place in the list sets where the starts are
# first looked for.
LEVELS.sort(key=lambda level: (level["file"][-5], int(re.match(r"taso(\d+)", level["file"]).group(1))))


def main(argv):
    parser = argparse.ArgumentParser(usage=__doc__.split("Usage: ")[1].split("\n\n")[0])
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "kiemurakilpa-levels"))
    parser.add_argument("--maps", default=os.path.join(ROOT, "levels", "maps"))
    options = parser.parse_args(argv[1:])
    status = 0
    chosen = [(turn, level) for turn, level in enumerate(LEVELS) if not options.only or level["file"] in options.only]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        made = list(pool.map(lambda job: make(job[1], options.tool, job[0]), chosen))
    for (turn, level), (text, why) in zip(chosen, made):
        path = os.path.join(options.maps, level["file"])
        if text is None:
            print(f"{level['file']}: no start passes the check; the nearest said:\n{why}")
            status = 1
            continue
        if options.check:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    print(f"{path}: not what tools/level_maps.py draws")
                    status = 1
            continue
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        print(f"{level['file']}: drawn")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
