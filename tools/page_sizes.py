#!/usr/bin/env python3
"""What the web page loads, raw and gzipped (level 9, as a server would send
it): every file of the built site but the level tool's, which the page loads
only for a dropped map; and the level tool's files.

Usage: page_sizes.py SITE      (build-web/site) prints the README's two rows
as "figure<TAB>value" lines.
"""
import os
import sys
import zlib

PAGE = "what the page loads (page, scripts, module, levels)"
TOOL = "the level tool, loaded for a dropped map"


def gzipped(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)  # a gzip stream, as node's gzipSync makes it
    return len(packer.compress(data) + packer.flush())


def sizes(site):
    """{figure: (raw bytes, gzip bytes)} for the page and the level tool."""
    totals = {PAGE: [0, 0], TOOL: [0, 0]}
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        total = totals[TOOL if name.startswith("kiemurakilpa-levels.") else PAGE]
        total[0] += len(data)
        total[1] += gzipped(data)
    return {k: tuple(v) for k, v in totals.items()}


def value(raw, gz):
    return f"{raw / 1000:.1f} kB, gzip {gz / 1000:.1f} kB"


if __name__ == "__main__":
    site = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    for figure, (raw, gz) in sizes(site).items():
        print(f"{figure}\t{value(raw, gz)}")
