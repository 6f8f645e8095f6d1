#!/usr/bin/env python3
"""The documents agree with the game.

1. Every test the documents cite as `Suite.Case` (README.md, docs/*.md,
   levels/README.md) is a real test: a case of a test program
   (--gtest_list_tests) or a test CTest knows (ctest -N). `Suite.*` names a
   whole suite, which must have a case.
2. The README's command line section and the manual page list the options
   the program's --help lists, no more and no fewer, and the README shows the
   same usage lines; the level tool's manual page lists the commands and
   options of its --help, and both name the map format's installed place.

Usage: check_docs.py --source DIR --build DIR --ctest CTEST --program GAME
                     --levels-tool TOOL --gtest PROGRAM... [--expect FAULT...]
With --expect the run passes only when the documents have each FAULT: for the
planted documents that show the check catches them.
"""
import argparse
import glob
import os
import re
import subprocess
import sys

CITATION = re.compile(r"`([A-Z][A-Za-z0-9]*)\.([A-Za-z0-9_*-]+)`")
# How behaviour.md tells the reader what a citation looks like.
NOT_A_TEST = {"Suite.Case"}
OPTION = re.compile(r"--[a-z][a-z-]*")


def gtest_names(program):
    out = subprocess.run([program, "--gtest_list_tests"], check=True, capture_output=True, text=True).stdout
    names, suite = set(), None
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip().rstrip(".")
        else:
            case = line.split("#")[0].strip()
            names.add(f"{suite}.{case}")
            # A parameterised test is cited by its own name: `Suite.Case` of
            # "Prefix/Suite.Case/N".
            names.add(f"{suite.split('/')[-1]}.{case.split('/')[0]}")
    return names


def ctest_names(ctest, build):
    out = subprocess.run([ctest, "-N"], cwd=build, check=True, capture_output=True, text=True).stdout
    return {m.group(1) for m in re.finditer(r"Test\s+#\d+: (\S+)", out)}


def cited_tests(source):
    docs = [os.path.join(source, "README.md"), os.path.join(source, "levels", "README.md")]
    docs = [d for d in docs if os.path.isfile(d)] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    for doc in docs:
        with open(doc, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for m in CITATION.finditer(line):
                    name = f"{m.group(1)}.{m.group(2)}"
                    if name not in NOT_A_TEST:
                        yield os.path.relpath(doc, source), number, name


def unknown_citations(source, tests):
    faults = []
    for doc, number, name in cited_tests(source):
        if name.endswith(".*"):
            known = any(t.startswith(name[:-1]) for t in tests)
        else:
            known = name in tests
        if not known:
            faults.append(f"{doc}:{number}: `{name}` names no test")
    return faults


def help_options(program):
    out = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    usage, listed = [], set()
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("Usage: "):
            usage = [line[len("Usage: "):]]
            usage += [l.strip() for l in lines[i + 1:] if l.startswith(" ") and l.strip().startswith("[")]
        m = re.match(r"^  (--[a-z][a-z-]*)", line)
        if m:
            listed.add(m.group(1))
    return " ".join(" ".join(usage).split()), listed


def readme_options(source):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n## The command line\n", 1)[1].split("\n#", 1)[0]
    usage = section.split("```", 2)[1].strip()
    return " ".join(usage.split()), set(OPTION.findall(section))


def man_entries(page, section_name, word=OPTION):
    """The first word of each entry of one section of a manual page."""
    with open(page, encoding="utf-8") as f:
        lines = f.read().replace("\\-", "-").splitlines()
    listed, section = set(), None
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
        elif section == section_name and line == ".TP" and i + 1 < len(lines):
            m = word.search(lines[i + 1])
            if m:
                listed.add(m.group(0))
    return listed


def man_options(page):
    return man_entries(page, "OPTIONS")


# Where the map format is installed under the prefix.
MAP_FORMAT_DOC = "share/doc/kiemurakilpa/levels/README.md"
TOOL_OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")
TOOL_COMMAND = re.compile(r"[a-z]+")


def tool_faults(source, tool):
    """The level tool's commands and options in its manual page as in its --help."""
    out = subprocess.run([tool, "--help"], capture_output=True, text=True).stdout
    usage = [l for l in out.splitlines() if l.strip().startswith(("Usage:", "kiemurakilpa-levels"))]
    commands = {l.split()[0] for l in out.splitlines() if re.match(r"^  [a-z]+  ", l)}
    options = {o for l in usage for o in TOOL_OPTION.findall(l)}
    page = os.path.join(source, "data", "kiemurakilpa-levels.6")
    faults = []
    # Both send the reader to the map format where it is installed.
    with open(page, encoding="utf-8") as f:
        if MAP_FORMAT_DOC not in f.read():
            faults.append(f"data/kiemurakilpa-levels.6: {MAP_FORMAT_DOC} is not named")
    if MAP_FORMAT_DOC not in out:
        faults.append(f"the level tool's --help: {MAP_FORMAT_DOC} is not named")
    for kind, listed, have in (("command", commands, man_entries(page, "COMMANDS", TOOL_COMMAND)),
                               ("option", options, man_entries(page, "OPTIONS", TOOL_OPTION))):
        for entry in sorted(listed - have):
            faults.append(f"data/kiemurakilpa-levels.6: the {kind} {entry} of --help is missing")
        for entry in sorted(have - listed):
            faults.append(f"data/kiemurakilpa-levels.6: {entry} is not among the {kind}s of --help")
    return faults


def option_faults(source, program):
    usage, listed = help_options(program)
    faults = []
    readme_usage, readme_listed = readme_options(source)
    if readme_usage != usage:
        print(f"README.md's usage:  {readme_usage}\n--help's usage:     {usage}")
        faults.append("README.md: the command line's usage is not --help's")
    for name, have in (("README.md", readme_listed), ("data/kiemurakilpa.6", man_options(os.path.join(source, "data", "kiemurakilpa.6")))):
        for option in sorted(listed - have):
            faults.append(f"{name}: {option} of --help is missing")
        for option in sorted(have - listed):
            faults.append(f"{name}: {option} is not an option of --help")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--levels-tool", required=True)
    parser.add_argument("--gtest", nargs="+", required=True)
    parser.add_argument("--expect", nargs="+", default=[])
    args = parser.parse_args()

    tests = ctest_names(args.ctest, args.build)
    for program in args.gtest:
        tests |= gtest_names(program)
    faults = unknown_citations(args.source, tests) + option_faults(args.source, args.program)
    faults += tool_faults(args.source, args.levels_tool)
    for fault in faults:
        print(fault)
    if args.expect:
        missing = [f for f in args.expect if f not in faults]
        for fault in missing:
            print(f"expected: {fault}")
        return 1 if missing else 0
    if faults:
        return 1
    print("every test the documents cite exists; the options agree with --help")
    return 0


if __name__ == "__main__":
    sys.exit(main())
