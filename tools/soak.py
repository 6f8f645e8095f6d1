#!/usr/bin/env python3
"""Soak: long random key scripts played by the headless game.

Each run gets a game directory of its own with a setup.cfg for one of the six
game modes (one to three players, normal or siege) at speed 0, where a step
takes one millisecond of script time, and often hostile level files: random
numbers, walls everywhere, start records outside the field or on one cell,
steps of 0 and 0, food cells, huge runs, binary junk, files past the read
cap. The script cuts the intro, starts a game and then presses random keys:
the players' steering keys mostly, function keys, Esc, Enter, s, cheat codes
and raw bytes now and then.

A run passes when the program ends with status 3 (the script ran out) or 0
(the players quit). Anything else, a sanitizer report included, fails the
soak; the run's directory is kept and named, and its script replays it:
    kiemurakilpa --dir DIR --script DIR/soak.txt

    tools/soak.py [--binary PATH] [--steps N] [--run-ms N] [--jobs N] [--seed N]
The default binary is build-asan/kiemurakilpa (the sanitizer build).
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CELLS = 5520

DEFAULT_KEYS = [b"4", b"6", b"8", b"5", b"\x86", b"\x84",
                b"d", b"g", b"r", b"f", b"q", b"a",
                b"k", b"\x94", b"o", b"l", b"u", b"j"]
CHEAT_CODES = ["ihmee", "hyppy", "pysty", "mysti", "pieni"]
INTRO = "key Space\nwait 6100\nkey Enter\n"


def crlf(values):
    return b"".join(str(v).encode() + b"\r\n" for v in values)


def settings(rng, mode):
    colours = [rng.randrange(64) for _ in range(15)] if rng.random() < 0.3 else \
        [15, 15, 40, 5, 20, 25, 63, 0, 63, 0, 63, 0, 63, 0, 0]
    growth = rng.choice([1, 5, 20, 20, 20, 49, 50])
    level_set = rng.choice([1, 1, 1, 2, 3, 4, 5, 6])
    return (crlf([mode, growth, 0] + colours) + b"".join(k + b"\r\n" for k in DEFAULT_KEYS)
            + crlf([level_set]))


def random_starts(rng):
    pick = rng.random()
    if pick < 0.2:  # outside the field, any size
        return [rng.randint(-70000, 70000) for _ in range(15)]
    if pick < 0.35:  # all three on one cell, standing
        c, r, z = rng.randint(1, 69), rng.randint(1, 16), rng.randint(0, 4)
        return [c, r, z, 0, 0] * 3
    if pick < 0.5:  # steps of 0 and 0 or beyond one cell
        return sum(([rng.randint(1, 69), rng.randint(1, 16), rng.randint(0, 4),
                     rng.choice([0, 0, 2, -5]), rng.choice([0, 0, 3, -1])] for _ in range(3)), [])
    return sum(([rng.randint(1, 69), rng.randint(1, 16), rng.randint(0, 4),
                 *rng.choice([(1, 0), (-1, 0), (0, 1), (0, -1)])] for _ in range(3)), [])


def hostile_level(rng):
    kind = rng.randrange(10)
    starts = random_starts(rng)
    if kind == 0:  # random values and runs
        cells = []
        while len(cells) < 400:
            cells.append(rng.choice([0, 7, 255, 1, 2, 3, rng.randrange(300), rng.randint(301, 2000)]))
        return crlf(cells + [300 + CELLS] + starts)
    if kind == 1:  # walls everywhere
        return crlf([rng.randrange(4, 255)] * CELLS + starts)
    if kind == 2:  # an empty field
        return crlf([300 + CELLS] + starts)
    if kind == 3:  # food everywhere but a few cells
        return crlf([255] * (CELLS - 3) + [303] + starts)
    if kind == 4:  # huge and negative runs, hex
        return crlf([rng.choice(["$FFFF", "-1", "32767", "-32768", "$7FFFFFFF", "99999", "301"])
                     for _ in range(200)] + starts)
    if kind == 5:  # binary junk
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 3000)))
    if kind == 6:  # a short file
        return crlf([rng.randrange(400) for _ in range(rng.randrange(0, 30))])
    if kind == 7:  # past the read cap: a megabyte of blanks, then more
        return b" " * (1 << 20) + crlf([7] * 10)
    if kind == 8:  # malformed early: the rest reads as 0
        return crlf([5, 6, "12x"] + [7] * 100 + starts)
    return crlf([rng.choice([0, 0, 0, 0, 9]) for _ in range(CELLS)] + starts)  # sparse walls


def script(rng, run_ms):
    lines = [INTRO]
    now = 0
    while now < run_ms:
        roll = rng.random()
        if roll < 0.70:
            key = rng.choice(DEFAULT_KEYS)
            lines.append("byte %d\n" % key[0])
        elif roll < 0.76:
            lines.append("key %s\n" % rng.choice(["F1", "F3", "F4", "F5"]))
        elif roll < 0.88:
            # Enter starts the next game from the menu; the others are menu keys.
            lines.append("key %s\n" % rng.choice(["Enter", "Enter", "Enter", "Space", "s", "Up", "Down"]))
        elif roll < 0.89:
            lines.append("key Esc\n")
        elif roll < 0.895:
            lines.append("key F2\nwait 50\nkey %s\nkey Esc\n" % rng.choice(["Down", "Enter", "x", "Esc"]))
        elif roll < 0.905:
            lines.append("text %s\n" % rng.choice(CHEAT_CODES))
        elif roll < 0.91:
            lines.append("byte %d\n" % rng.randrange(256))
        # Mostly long straight runs: a worm steered every step dies soon, and
        # every death costs the two seconds of its box.
        wait = rng.choice([1, 2, 5, 20, 50, 100, 200, 400])
        lines.append("wait %d\n" % wait)
        now += wait
    # Enter after the end-of-attempt boxes and the menus keeps the game going.
    return "".join(lines)


def make_run(rng, index, run_ms, base):
    d = os.path.join(base, "run-%05d" % index)
    os.makedirs(d)
    mode = rng.randint(1, 6)
    with open(os.path.join(d, "setup.cfg"), "wb") as f:
        f.write(settings(rng, mode))
    if rng.random() < 0.5:
        for n in rng.sample(range(1, 8), rng.randint(1, 3)):
            letter = rng.choice("ao")
            with open(os.path.join(d, "taso%d%s.dat" % (n, letter)), "wb") as f:
                f.write(hostile_level(rng))
    with open(os.path.join(d, "soak.txt"), "w", encoding="utf-8") as f:
        f.write(script(rng, run_ms))
    return d, mode


class StepCounter:
    """Counts the game's steps (calls of RunStep) through a perf uprobe on the
    binary, where perf and uprobes are at hand; otherwise counts nothing."""

    def __init__(self, binary):
        self.binary = binary
        self.event = None
        name = "kiemura_soak_%d" % os.getpid()
        if shutil.which("perf") is None:
            return
        added = subprocess.run(["perf", "probe", "-q", "-x", binary, "-a", "%s=RunStep" % name],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if added.returncode == 0:
            self.event = "probe_%s:%s" % (os.path.basename(binary).replace("-", "_"), name)

    def command(self, cmd, stat_file):
        if self.event is None:
            return cmd
        return ["perf", "stat", "-x,", "-e", self.event, "-o", stat_file, "--"] + cmd

    def steps(self, stat_file):
        if self.event is None:
            return None
        try:
            with open(stat_file) as f:
                for line in f:
                    fields = line.strip().split(",")
                    if len(fields) > 2 and fields[2] == self.event and fields[0].isdigit():
                        return int(fields[0])
        except OSError:
            pass
        return None

    def close(self):
        if self.event is not None:
            subprocess.run(["perf", "probe", "-q", "-d", self.event],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def play(binary, d, timeout, counter):
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    stat_file = os.path.join(d, ".steps")
    cmd = counter.command([binary, "--dir", d, "--script", os.path.join(d, "soak.txt")], stat_file)
    try:
        done = subprocess.run(cmd, cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=timeout, env=env)
        steps = counter.steps(stat_file)
        if os.path.exists(stat_file):
            os.unlink(stat_file)
        return done.returncode, done.stderr.decode("utf-8", "replace"), steps
    except subprocess.TimeoutExpired:
        return "timeout", "", None


# Without a step counter, a step is reckoned at this many ms of script time:
# the intro, the two-second boxes after deaths and the menus take the rest.
MS_PER_STEP_GUESS = 20


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build-asan", "kiemurakilpa"))
    parser.add_argument("--steps", type=int, default=200_000, help="game steps to play in all")
    parser.add_argument("--run-ms", type=int, default=20_000, help="script milliseconds a run")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 2))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=600.0, help="seconds a run may take")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit("soak: no program at %s (build it first)" % binary)

    base = tempfile.mkdtemp(prefix="kiemura-soak-")
    rng = random.Random(args.seed)
    started = time.monotonic()
    failures = []
    runs = steps = 0
    # Ended from outside, the soak still removes its probe.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    counter = StepCounter(binary)
    guess = counter.event is None
    reported = started
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            while steps < args.steps and not failures:
                batch = [make_run(rng, runs + i, args.run_ms, base) for i in range(args.jobs * 4)]
                runs += len(batch)
                results = pool.map(lambda run: (run, play(binary, run[0], args.timeout, counter)), batch)
                for (d, mode), (status, err, counted) in results:
                    steps += args.run_ms // MS_PER_STEP_GUESS if guess or counted is None else counted
                    # No temporary file of a write may be left behind either; the
                    # directory's lock file stays by design.
                    left = [n for n in os.listdir(d) if n.startswith(".") and n != ".kiemurakilpa.lock"]
                    if status in (0, 3) and "runtime error" not in err and "Sanitizer" not in err and not left:
                        shutil.rmtree(d, ignore_errors=True)
                        continue
                    failures.append(d)
                    print("soak: %s (mode %d) ended with %s, left %s\n%s" % (d, mode, status, left, err[-4000:]),
                          file=sys.stderr)
                if time.monotonic() - reported > 300:
                    reported = time.monotonic()
                    print("soak: %d runs, %d steps so far" % (runs, steps), flush=True)
    finally:
        counter.close()
        # Only the directories of failed runs are kept.
        if not failures:
            shutil.rmtree(base, ignore_errors=True)
    seconds = time.monotonic() - started
    print("soak: %d runs, %d ms of script time at speed 0, %s%d steps, %d failed, %.0f s"
          % (runs, runs * args.run_ms, "about " if guess else "", steps, len(failures), seconds))
    if failures:
        print("soak: kept %s" % " ".join(failures), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
