#!/usr/bin/env python3
"""The rules of includes between the game's rooms.

Each file of src/ belongs to one room:

  machine     platform/machine: the emulated machine and what every backend
              shares (key scripts, playing them, shots)
  replay      platform/replay: the headless backend, replay files, recording
  window      platform/window: the SDL2 window backend
  browser     platform/browser: the web page's backend
  net         platform/net: play over the network
  game state  core/game_state, core/worm_ring, core/placed_text
  playfield   playfield/
  menus       menus/
  results     results/
  game flow   the rest of core/
  app         app/: the programs, which start a backend

The rules:
- The game's rooms (game state to game flow) stand in that order, lowest
  first; a file may include its own room and the rooms below it. An include
  of a higher room must be one of the few named in UPWARD below.
- Of the platform the game's rooms include only the machine.
- The machine includes only itself.
- A backend (replay, window, browser, net) includes only itself and the
  machine: backends never include each other, nor the game.
- Only app/ includes a backend, which is how it starts one.
- A few of the machine's headers are its inside, named in INSIDE with the
  rooms that may include them.
- Within the tree no two units (a header and its source) include each other,
  directly or round a longer loop, but for the loops named in LOOPS.

Usage: check_layering.py SRC_DIR    (exit 0 clean, 1 with the faults listed)
       check_layering.py --expect FAULT SRC_DIR
                         (exit 0 only when the tree has that fault: for the
                         planted trees that show the check catches it)
"""
import os
import re
import sys

GAME_ROOMS = ["game state", "playfield", "menus", "results", "game flow"]
BACKENDS = ["replay", "window", "browser", "net"]
PLATFORM = ["machine"] + BACKENDS

GAME_STATE_UNITS = {"core/game_state", "core/worm_ring", "core/placed_text"}

# Includes of a higher game room, each with its reason.
UPWARD = {
    # The main menu's "LATAA PELI" opens the load screen, which in turn uses
    # the menus' common look.
    ("menus/main_menu.cpp", "results/save_screens.h"),
}

# Headers of the machine that only some rooms include, each with its reason.
INSIDE = {
    # The machine's whole state: a backend builds it and the machine's own
    # routines use it; the game and the programs go through its functions.
    "platform/machine/machine.h": set(PLATFORM),
    # What a backend is: the backends, and the program that starts one.
    "platform/machine/backend.h": set(PLATFORM) | {"app"},
}

# Units that include each other, each with its reason.
LOOPS = {
    # The machine holds the graphics kernel's state, whose types the kernel's
    # header names, and the kernel's routines work on the machine's state.
    ("platform/machine/graphics", "platform/machine/machine"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def module_of(path):
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return parts[1] if parts[1] in PLATFORM else None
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


def rule_fault(path, here, target, there):
    """The kind of fault an include from room `here` of room `there` is, or None."""
    if here == there or here == "app":
        return None
    if there == "machine":
        return None
    if there in BACKENDS:
        if here in BACKENDS:
            return "backends include each other"
        if here in GAME_ROOMS:
            return "backend outside app"
        return "upward include"  # the machine over a backend
    if there == "app" or here in PLATFORM:
        return "upward include"  # anything over the programs, the platform over the game
    if GAME_ROOMS.index(there) > GAME_ROOMS.index(here) and (path, target) not in UPWARD:
        return "upward include"
    return None


def rule_faults(edges):
    faults = []
    for path, target in edges:
        here, there = module_of(path), module_of(target)
        if here is None or there is None:
            faults.append(f"outside every room: {path} -> {target}")
            continue
        kind = rule_fault(path, here, target, there)
        if kind is None and target in INSIDE and here not in INSIDE[target]:
            kind = "the machine's inside"
        if kind is not None:
            faults.append(f"{kind}: {path} ({here}) -> {target} ({there})")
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
    faults = rule_faults(edges)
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
    print(f"{len(edges)} includes within the rooms' rules, no cycles")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
