#!/usr/bin/env python3
"""The benchmarks' figures (Google Benchmark, built with -DKIEMURA_BENCHMARKS=ON):
each benchmark run REPS times (5), the least and most CPU time of a run
written into the README's table of these figures.

Usage: tools/perf-benchmarks.py [BUILD_DIR] [REPS]      (build, 5)
"""
import datetime
import json
import os
import subprocess
import sys

# (program, benchmark, what it measures, goal, unit shown)
ROWS = [
    ("play_benchmark", "Step/worms:3", "a step of a whole game, three worms", "≤ 1 µs", "µs"),
    ("play_benchmark", "Step/worms:1", "the same, one worm", "", "µs"),
    ("play_benchmark", "SideView", "the whole field drawn, side view, five layers", "≤ 0.1 ms", "µs"),
    ("play_benchmark", "TopView", "the same, top view", "", "µs"),
    ("play_benchmark", "SideViewGrid", "the whole field drawn with the grid, side view", "≤ 0.15 ms", "µs"),
    ("play_benchmark", "TopViewGrid", "the same, top view", "", "µs"),
    ("present_benchmark", "BM_FrameOneCell/1000/750", "a one-cell change presented at 1000 × 750", "≤ 0.1 ms", "µs"),
    ("present_benchmark", "BM_FrameWholeScreen/1600/1200", "a whole-screen change presented at 2 ×", "", "ms"),
    ("present_benchmark", "BM_FrameWholeScreen/1000/750", "the same at 1000 × 750", "", "ms"),
    ("present_benchmark", "BM_FrameWholeScreen/1920/1080", "the same at 1920 × 1080", "≤ 2 ms", "ms"),
    ("present_benchmark", "BM_FrameWholeScreenSpeckled/1920/1080",
     "the same, every pixel unlike its neighbours", "≤ 2 ms", "ms"),
    ("play_benchmark", "PngShot", "a PNG shot, written atomically (CPU)", "≤ 0.6 ms", "ms"),
]
SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
SHOWN = {"µs": 1e-6, "ms": 1e-3}


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def run(build, program, names, reps):
    pattern = "^(" + "|".join(names) + ")$"
    out = subprocess.run(
        [os.path.join(build, "benchmarks", program), f"--benchmark_filter={pattern}",
         f"--benchmark_repetitions={reps}", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        times.setdefault(b["run_name"], []).append(b["cpu_time"] * SCALE[b["time_unit"]])
    return times


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    reps = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    loads = [load()]
    times = {}
    for program in sorted({r[0] for r in ROWS}):
        times.update(run(build, program, [r[1] for r in ROWS if r[0] == program], reps))
        loads.append(load())
    day = datetime.date.today().strftime("%-d %B %Y")
    lines = [f"Measured on {day} by `tools/perf-benchmarks.py`: each benchmark {reps} times, its CPU time, "
             f"the load average {min(loads):.2f}–{max(loads):.2f}.", "",
             "| figure (benchmark) | goal | measured |", "|---|---|---|"]
    for program, name, what, goal, unit in ROWS:
        t = times[name]
        lo, hi = min(t) / SHOWN[unit], max(t) / SHOWN[unit]
        digits = 2 if hi < 10 else 0 if hi >= 100 else 1
        measured = f"{lo:.{digits}f}" if f"{lo:.{digits}f}" == f"{hi:.{digits}f}" else f"{lo:.{digits}f}–{hi:.{digits}f}"
        lines.append(f"| {what} (`{name}`) | {goal} | {measured} {unit} |".replace("|  |", "| |"))
    subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "readme_figures.py"), "benchmarks"],
                   input="\n".join(lines) + "\n", text=True, check=True)


if __name__ == "__main__":
    main()
