#!/usr/bin/env python3
"""The include order between the game's modules.

Each file of src/ belongs to one module, and the modules stand in this order,
lowest first:

  machine     platform/machine: the emulated machine, plain C++
  replay      platform/replay: key scripts, the headless backend, recordings
  net         platform/net: the net game's messages, lockstep and transports
  window      platform/window: the SDL2 window backend
  browser     platform/browser: the web page's backend (beside the window)
  game state  core/game_state, core/worm_ring, core/placed_text
  playfield   playfield/
  menus       menus/
  results     results/
  game flow   the rest of core/
  app         app/: the program

A file may include its own module and the modules below it; an include of a
higher module must be one of the few the design needs, named in UPWARD below.
Within the tree no two units (a header and its source) may include each
other, directly or round a longer loop, but for the loops named in LOOPS.

Usage: check_layering.py SRC_DIR    (exit 0 clean, 1 with the faults listed)
       check_layering.py --expect FAULT SRC_DIR
                         (exit 0 only when the tree has that fault: for the
                         planted trees that show the check catches it)
"""
import os
import re
import sys

MODULES = ["machine", "replay", "net", "window", "browser", "game state", "playfield", "menus", "results", "game flow", "app"]

GAME_STATE_UNITS = {"core/game_state", "core/worm_ring", "core/placed_text"}

# Includes of a higher module that the design needs, each with its reason.
UPWARD = {
    # The main menu's "LATAA PELI" opens the load screen, which in turn uses
    # the menus' common look.
    ("menus/main_menu.cpp", "results/save_screens.h"),
}

# Units that include each other by design, each with its reason.
LOOPS = {
    # The machine holds the graphics kernel's state, whose types the kernel's
    # header names, and the kernel's routines work on the machine's state.
    ("platform/machine/graphics", "platform/machine/machine"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def module_of(path):
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return parts[1] if parts[1] in ("machine", "replay", "net", "window", "browser") else None
    if parts[0] == "core":
        return "game state" if unit_of(path) in GAME_STATE_UNITS else "game flow"
    return {"playfield": "playfield", "menus": "menus", "results": "results", "app": "app"}.get(parts[0])


def unit_of(path):
    return os.path.splitext(path)[0]


def read_includes(src):
    """(file, included file) for every quoted include that names a file of the tree."""
    edges = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(root, name)
            path = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
                    if os.path.isfile(os.path.join(src, beside)):
                        edges.append((path, beside))
                    elif os.path.isfile(os.path.join(src, target)):
                        edges.append((path, target))
    return edges


def upward_faults(edges):
    faults = []
    for path, target in edges:
        here, there = module_of(path), module_of(target)
        if here is None or there is None:
            faults.append(f"outside every module: {path} -> {target}")
        elif MODULES.index(there) > MODULES.index(here) and (path, target) not in UPWARD:
            faults.append(f"upward include: {path} ({here}) -> {target} ({there})")
    return faults


def unit_cycles(edges):
    """The loops of units that include each other, each as a sorted list."""
    graph = {}
    for path, target in edges:
        a, b = unit_of(path), unit_of(target)
        graph.setdefault(b, set())
        if a != b:
            graph.setdefault(a, set()).add(b)
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, loops, counter = {}, {}, set(), [], [], [0]
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    loops.append(sorted(component))
    return sorted(loops)


def faults_of(src):
    edges = read_includes(src)
    if not edges:
        raise SystemExit(f"no includes found under {src}")
    faults = upward_faults(edges)
    faults += ["include cycle: " + " <-> ".join(loop) for loop in unit_cycles(edges) if tuple(loop) not in LOOPS]
    return edges, faults


def main(argv):
    if len(argv) == 4 and argv[1] == "--expect":
        _, faults = faults_of(argv[3])
        print("\n".join(faults))
        if argv[2] in faults:
            return 0
        print(f"expected: {argv[2]}")
        return 1
    if len(argv) != 2:
        print(__doc__.split("Usage: ")[1].strip(), file=sys.stderr)
        return 2
    edges, faults = faults_of(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(edges)} includes in module order, no cycles")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
