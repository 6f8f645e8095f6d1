#!/usr/bin/env python3
"""Puts measured figures into the README between their markers:

    <!-- figures NAME -->
    ...what the script measured...
    <!-- /figures NAME -->

The new text comes on standard input. The README is written beside itself
and renamed over the old one, so it is never left half-written.

Usage: readme_figures.py NAME [README]     (README: the repository's README.md)
"""
import os
import re
import sys
import tempfile


def replace(text, name, figures):
    begin, end = f"<!-- figures {name} -->", f"<!-- /figures {name} -->"
    pattern = re.compile(re.escape(begin) + r"\n.*?" + re.escape(end), re.S)
    if len(pattern.findall(text)) != 1:
        raise SystemExit(f"readme_figures: the README has no one place marked {begin} ... {end}")
    return pattern.sub(lambda _: f"{begin}\n{figures.rstrip()}\n{end}", text)


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    name = sys.argv[1]
    readme = sys.argv[2] if len(sys.argv) == 3 else os.path.join(os.path.dirname(__file__), "..", "README.md")
    with open(readme, encoding="utf-8") as f:
        text = replace(f.read(), name, sys.stdin.read())
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(readme)), prefix=".README.md.")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(tmp, os.stat(readme).st_mode & 0o777)
        os.replace(tmp, readme)
    except BaseException:
        os.unlink(tmp)
        raise
    print(f"README.md: the figures {name} written")


if __name__ == "__main__":
    main()
