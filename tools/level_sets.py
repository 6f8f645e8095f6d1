#!/usr/bin/env python3
"""The bundled level sets A to E: the rules they keep, and their table in levels/README.md.

Usage: level_sets.py ramp [OPTIONS]
           each set rises overall: the mean difficulty of its last five
           levels above that of its first five, at 5 layers and at 1 layer;
           each set's easiest level at 5 layers above the median of the set
           before; set A's hardest below set E's easiest; at least ten levels
           a set
       level_sets.py depth [OPTIONS]
           depth matters (some layer split at least 0.1, or a layer shortcut
           of at least 1.3) in every level from set B on and in at least half
           of set A; at least fifteen levels with a layer split 0.25 or more;
           every claim of a map's "# Check:" lines holds
       level_sets.py starts [OPTIONS]
           no start square (column and row) shared by more than five levels
       level_sets.py layers [OPTIONS]
           from set B on: walls on at least three layers, and no layer a copy
           of a layer of another bundled level (set A's levels may share
           layers among themselves)
       level_sets.py readme [--update | --check] [OPTIONS]
           prints levels/README.md's table of the sets and the links to its
           pictures; --update writes them into the README and renders the
           pictures into levels/pictures; --check fails when the README, or a
           picture's pixels and palette, are not what the maps give now

Options: --tool PATH     the level tool (default: build/kiemurakilpa-levels)
         --maps DIR      the maps (default: levels/maps)
         --readme FILE   (default: levels/README.md)
         --stats FILE    the output of `stats --csv` over the maps, instead
                         of running the tool (for the planted faults)
         --copies FILE   the output of `check --set` over the maps, likewise
         --expect FAULT  exit 0 only when the faults found are just the ones
                         given, each with an --expect (for the planted faults)

The figures are the tool's own (`stats --csv`, rounded as its table rounds
them), so a designer reading `stats` sees what the checks compare.
Exit status: 0 when the rules hold, 1 with each fault listed, 2 for a bad
command line.
"""
import argparse
import csv
import io
import os
import re
import subprocess
import sys
import struct
import tempfile
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SETS = "abcde"
LEAST_LEVELS = 10
LEAST_WALLED_LAYERS = 3
LEAST_DEPTH_SHARE_A = 0.5
LEAST_SPLIT_LEVELS = 15
STRONG_SPLIT = 0.25
DEPTH_SPLIT, DEPTH_SHORTCUT = 0.1, 1.3
MOST_LEVELS_A_START = 5
# A claim of a map's "# Check:" line: a figure of `stats --csv` at five layers.
CLAIM = re.compile(r"^(split[0-4]|short[0-4]|diff|walls)\s*(>=|<=|==|<|>)\s*([0-9.]+)$")
MAP_NAME = re.compile(r"^taso([1-9][0-9]{0,2})([a-e])\.map$")

# Every level's picture is drawn in the view its map names on a line
# "# Picture: top" (the side view otherwise), five layers in play; these
# are shown under the README's table.
SHOWN = ["taso1a.map", "taso10c.map", "taso9e.map"]

TABLE_START = "<!-- The table of the sets, made by tools/level_sets.py readme --update; a test keeps it true. -->"
TABLE_END = "<!-- The end of the table of the sets. -->"


class Level:
    def __init__(self, path):
        self.path = path
        self.file = os.path.basename(path)
        m = MAP_NAME.match(self.file)
        self.number, self.set = int(m.group(1)), m.group(2)
        self.name, self.idea = "", ""
        with open(path, encoding="utf-8", errors="replace") as f:
            first, second = f.readline().rstrip("\r\n"), f.readline().rstrip("\r\n")
        if first.startswith("#") and not first.startswith("# Idea:"):
            self.name = first.lstrip("#").strip()
        for line in (first, second):
            if line.startswith("# Idea:"):
                self.idea = line[len("# Idea:"):].strip()
        self.diff = {}  # layers in play: the difficulty
        self.walls = {}  # layers in play: how many of them hold a wall
        self.split, self.shortcut = [0.0] * 5, [1.0] * 5  # by layer
        self.claims = []  # (line text, column, operator, value)
        self.starts = []  # (column, row)
        self.view = "side"
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("# Check:"):
                    for claim in line[len("# Check:"):].split(","):
                        m = CLAIM.match(claim.strip())
                        self.claims.append((claim.strip(), m.group(1), m.group(2), float(m.group(3))) if m else
                                           (claim.strip(), None, None, None))
                elif line.startswith("# Picture:"):
                    self.view = "top" if line[len("# Picture:"):].strip() == "top" else "side"
                elif line.startswith("start "):
                    fields = line.split()
                    if len(fields) >= 3:
                        self.starts.append((fields[1], fields[2]))

    def __str__(self):
        return self.file


def bundled_levels(maps):
    found = [Level(os.path.join(maps, name)) for name in sorted(os.listdir(maps)) if MAP_NAME.match(name)]
    return sorted(found, key=lambda level: (level.set, level.number))


def run_tool(args, tool):
    done = subprocess.run([tool] + args, capture_output=True, text=True)
    if done.returncode == 2:
        raise SystemExit(f"{tool} {args[0]}: {done.stderr.strip()}")
    return done.stdout, done.stderr


def read_figures(levels, options):
    if options.stats:
        with open(options.stats, encoding="utf-8") as f:
            text = f.read()
    else:
        text, errors = run_tool(["stats", "--csv"] + [level.path for level in levels], options.tool)
        if errors:
            raise SystemExit(f"stats could not read every map:\n{errors}")
    by_file = {level.file: level for level in levels}
    for row in csv.DictReader(io.StringIO(text)):
        level = by_file.get(row["file"])
        if level is None:
            continue
        layers = int(row["layers"])
        level.diff[layers] = float(row["diff"])
        level.walls[layers] = int(row["walls"])
        if layers == 5:
            level.row5 = row
            for z in range(5):
                level.split[z] = float(row.get(f"split{z}") or 0)
                level.shortcut[z] = float(row.get(f"short{z}") or 1)
    missing = [level.file for level in levels if 5 not in level.diff or 1 not in level.diff]
    if missing:
        raise SystemExit("no figures for " + ", ".join(missing))


def layers_named(n):
    return f"{n} layer" if n == 1 else f"{n} layers"


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def ramp_faults(levels):
    faults = []
    in_set = {s: [level for level in levels if level.set == s] for s in SETS}
    for s, members in in_set.items():
        if len(members) < LEAST_LEVELS:
            count = f"{len(members)} level" + ("" if len(members) == 1 else "s")
            faults.append(f"set {s.upper()} has {count}, at least {LEAST_LEVELS} wanted")
        # A set may breathe, an easier level after a hard one, but rises overall.
        half = len(members) // 2
        for layers in (5, 1) if half else ():
            first = sum(level.diff[layers] for level in members[:half]) / half
            last = sum(level.diff[layers] for level in members[-half:]) / half
            if not last > first:
                faults.append(f"set {s.upper()} at {layers_named(layers)}: the mean of its last {half} ({last:.1f}) "
                              f"is not above the mean of its first {half} ({first:.1f})")
    for before, after in zip(SETS, SETS[1:]):
        if not in_set[before] or not in_set[after]:
            continue
        middle = median([level.diff[5] for level in in_set[before]])
        easiest = min(in_set[after], key=lambda level: level.diff[5])
        if not easiest.diff[5] > middle:
            faults.append(f"at 5 layers: set {after.upper()}'s easiest, {easiest} ({easiest.diff[5]:.1f}), is not above "
                          f"set {before.upper()}'s median ({middle:.1f})")
    if in_set["a"] and in_set["e"]:
        for layers in (5, 1):
            hardest = max(in_set["a"], key=lambda level: level.diff[layers])
            easiest = min(in_set["e"], key=lambda level: level.diff[layers])
            if not hardest.diff[layers] < easiest.diff[layers]:
                faults.append(f"at {layers_named(layers)}: set A's hardest, {hardest} ({hardest.diff[layers]:.1f}), "
                              f"is not below set E's easiest, {easiest} ({easiest.diff[layers]:.1f})")
    return faults


def ramp_figures(levels):
    lines = []
    for s in SETS:
        members = [level for level in levels if level.set == s]
        for layers in (5, 1):
            figures = " ".join(f"{level.diff[layers]:.1f}" for level in members)
            lines.append(f"  set {s.upper()} at {layers_named(layers)}: {figures}")
    return lines


def depth_matters(level):
    return max(level.split) >= DEPTH_SPLIT or max(level.shortcut) >= DEPTH_SHORTCUT


def holds(value, operator, wanted):
    return {">=": value >= wanted, "<=": value <= wanted, "==": value == wanted, "<": value < wanted,
            ">": value > wanted}[operator]


def depth_faults(levels):
    faults = []
    in_a = [level for level in levels if level.set == "a"]
    deep_a = [level for level in in_a if depth_matters(level)]
    if in_a and len(deep_a) < LEAST_DEPTH_SHARE_A * len(in_a):
        faults.append(f"set A: depth matters in {len(deep_a)} of its {len(in_a)} levels, at least half wanted")
    for level in levels:
        if level.set != "a" and not depth_matters(level):
            faults.append(f"{level}: depth does not matter (most split layer {max(level.split):.2f}, longest layer "
                          f"shortcut {max(level.shortcut):.2f}; {DEPTH_SPLIT} or {DEPTH_SHORTCUT} wanted)")
    split = [level for level in levels if max(level.split) >= STRONG_SPLIT]
    if len(split) < LEAST_SPLIT_LEVELS:
        faults.append(f"{len(split)} levels have a layer split {STRONG_SPLIT} or more, at least {LEAST_SPLIT_LEVELS} wanted")
    for level in levels:
        for text, column, operator, wanted in level.claims:
            if column is None:
                faults.append(f"{level}: a claim this script cannot read: {text}")
                continue
            value = float(level.row5[column])
            if not holds(value, operator, wanted):
                faults.append(f"{level}: the claim {text} does not hold ({column} is {level.row5[column]})")
    return faults


def start_faults(levels):
    faults = []
    using = {}
    for level in levels:
        for square in set(level.starts):
            using.setdefault(square, []).append(level)
    for (column, row), users in sorted(using.items(), key=lambda item: (int(item[0][1]), int(item[0][0]))):
        if len(users) > MOST_LEVELS_A_START:
            faults.append(f"column {column}, row {row}: a start in {len(users)} levels ({', '.join(map(str, users))}), "
                          f"at most {MOST_LEVELS_A_START} wanted")
    return faults


COPY = re.compile(r"^layer \d of (\S+) is (?:nearly )?a copy of layer \d of (\S+?)(?:,| \(|$)")


def layer_faults(levels, options):
    faults = []
    for level in levels:
        if level.set != "a" and level.walls[5] < LEAST_WALLED_LAYERS:
            faults.append(f"{level}: walls on {level.walls[5]} of its 5 layers, at least {LEAST_WALLED_LAYERS} wanted")
    if options.copies:
        with open(options.copies, encoding="utf-8") as f:
            text = f.read()
    else:
        text, _ = run_tool(["check", "--set"] + [level.path for level in levels], options.tool)
    set_of = {level.file: level.set for level in levels}
    for line in text.splitlines():
        if not line.startswith("layer "):
            continue  # a finding of one map, which the strict check of the maps tells
        m = COPY.match(line)
        if m is None:
            faults.append(f"check --set said what this script cannot read: {line}")
        elif not (set_of.get(os.path.basename(m.group(1))) == "a" and set_of.get(os.path.basename(m.group(2))) == "a"):
            faults.append(line)
    return faults


def cell(text):
    return text.replace("|", "\\|") if text else "—"


def readme_block(levels):
    lines = [TABLE_START, "",
             "| set | level | name | idea | difficulty at 5 layers | at 1 layer | most split layer | longest layer shortcut |",
             "|---|---|---|---|--:|--:|--:|--:|"]
    for level in levels:
        stem = level.file[:-len(".map")]
        split = max(range(5), key=lambda z: level.split[z])
        shortcut = max(range(5), key=lambda z: level.shortcut[z])
        lines.append(f"| {level.set.upper()} | [{stem}](maps/{level.file}) ([{level.view}](pictures/{picture_name(level)})) | "
                     f"{cell(level.name)} | {cell(level.idea)} | {level.diff[5]:.1f} | {level.diff[1]:.1f} | "
                     f"{level.split[split]:.2f} (layer {split}) | {level.shortcut[shortcut]:.2f} (layer {shortcut}) |")
    lines.append("")
    by_file = {level.file: level for level in levels}
    for file in SHOWN:
        if file not in by_file:
            continue
        level = by_file[file]
        title = f"{file[:-len('.map')]}, {level.name}" if level.name else file[:-len(".map")]
        lines.append(f"![{title}: the {level.view} view, 5 layers](pictures/{picture_name(level)})")
        lines.append("")
    lines.append(TABLE_END)
    return "\n".join(lines) + "\n"


def picture_name(level):
    return level.file[:-len(".map")] + ("" if level.view == "side" else "-top") + ".png"


def png_picture(path):
    """The size, palette and pixels of an 8-bit PNG, whatever filters and
    compression wrote it; None when it is no such file."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    at, header, palette, packed = 8, None, b"", b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            packed += body
        at += 12 + length
    if header is None or header[2] != 8 or header[3] != 3 or header[6] != 0:
        return None
    width, height = header[0], header[1]
    raw, rows, above = zlib.decompress(packed), [], bytearray(width)
    for y in range(height):
        start = y * (width + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + width])
        for x in range(width):
            left = row[x - 1] if x else 0
            up, corner = above[x], above[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        above = row
    return width, height, palette, b"".join(rows)


def render_pictures(levels, options, into):
    os.makedirs(into, exist_ok=True)
    made = []
    for level in levels:
        name = picture_name(level)
        _, errors = run_tool(["render", level.path, "-o", os.path.join(into, name), "--view", level.view,
                              "--layers", "5"], options.tool)
        if not os.path.isfile(os.path.join(into, name)):
            raise SystemExit(f"render {level}: {errors.strip()}")
        made.append(name)
    return made


def split_readme(text, readme):
    start, end = text.find(TABLE_START), text.find(TABLE_END)
    if start < 0 or end < start:
        raise SystemExit(f"{readme}: the lines that open and close the table of the sets are missing")
    return text[:start], text[start:end + len(TABLE_END)] + "\n", text[end + len(TABLE_END) + 1:]


def readme_faults(levels, options):
    with open(options.readme, encoding="utf-8") as f:
        before, block, after = split_readme(f.read(), options.readme)
    wanted = readme_block(levels)
    if options.update:
        with open(options.readme, "w", encoding="utf-8") as f:
            f.write(before + wanted + after)
        pictures = os.path.join(os.path.dirname(options.readme), "pictures")
        made = set(render_pictures(levels, options, pictures))
        for name in os.listdir(pictures):
            if name.endswith(".png") and name not in made:
                os.remove(os.path.join(pictures, name))  # a picture of a level no more, or of another view
        return []
    if not options.check:
        sys.stdout.write(wanted)
        return []
    faults = []
    if block != wanted:
        have, want = block.splitlines(), wanted.splitlines()
        for i in range(max(len(have), len(want))):
            a = have[i] if i < len(have) else "(nothing)"
            b = want[i] if i < len(want) else "(nothing)"
            if a != b:
                faults.append(f"{options.readme}: the table of the sets differs from what the maps give "
                              f"(run tools/level_sets.py readme --update):\n  it says: {a}\n  the maps: {b}")
                break
    pictures = os.path.join(os.path.dirname(options.readme), "pictures")
    with tempfile.TemporaryDirectory() as scratch:
        for name in render_pictures(levels, options, scratch):
            kept = os.path.join(pictures, name)
            fresh = png_picture(os.path.join(scratch, name))
            if fresh is None or png_picture(kept) != fresh:
                faults.append(f"{kept}: not what render draws of its map now (run tools/level_sets.py readme --update)")
    return faults


def main(argv):
    parser = argparse.ArgumentParser(add_help=False, usage=__doc__.split("Usage: ")[1].split("\nOptions:")[0])
    parser.add_argument("command", choices=["ramp", "layers", "depth", "starts", "readme"])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "kiemurakilpa-levels"))
    parser.add_argument("--maps", default=os.path.join(ROOT, "levels", "maps"))
    parser.add_argument("--readme", default=os.path.join(ROOT, "levels", "README.md"))
    parser.add_argument("--stats")
    parser.add_argument("--copies")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("--update", action="store_true")
    parser.add_argument("--check", action="store_true")
    options = parser.parse_args(argv[1:])

    levels = bundled_levels(options.maps)
    read_figures(levels, options)
    if options.command == "ramp":
        faults = ramp_faults(levels)
    elif options.command == "layers":
        faults = layer_faults(levels, options)
    elif options.command == "depth":
        faults = depth_faults(levels)
    elif options.command == "starts":
        faults = start_faults(levels)
    else:
        faults = readme_faults(levels, options)

    for fault in faults:
        print(fault)
    if options.expect:
        missing = [fault for fault in options.expect if fault not in faults]
        for fault in missing:
            print(f"expected: {fault}")
        unexpected = [fault for fault in faults if fault not in options.expect]
        for fault in unexpected:
            print(f"not expected: {fault}")
        return 1 if missing or unexpected else 0
    if faults and options.command == "ramp":
        print("the difficulty of each set, level by level:")
        print("\n".join(ramp_figures(levels)))
    if not faults and options.command != "readme":
        print(f"{options.command}: the {len(levels)} levels of sets A to E keep the rules")
    elif not faults and options.check:
        print(f"readme: the table of the sets and its pictures are what the {len(levels)} maps give")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
