#!/bin/sh
# The net game's figures between machines in network namespaces (about 80 ms
# round trips with jitter, 2 % loss each way; see tests/net/lab_games.sh):
# the input delay D, the time the clock stalled waiting for keys per minute
# of timed waits, and the bytes a second each seat sent, for a 60 s
# three-player game at Speed 5 and at Speed 1 over ENet. Needs root, vde2 and
# nftables.
#   tools/net-figures.sh [--readme]   print the table; --readme also writes it
#                                     into README.md between its markers
set -eu
cd "$(dirname "$0")/.."
program=build/kiemurakilpa
[ -x "$program" ] || { echo "net-figures: build the game first (cmake --build build)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Both speeds at once: each in namespaces of its own.
sh tests/net/lab_games.sh "$program" speed5 >"$out/speed5" 2>&1 &
five=$!
sh tests/net/lab_games.sh "$program" speed1 >"$out/speed1" 2>&1 &
one=$!
status=0
wait $five || status=1
wait $one || status=1
[ $status = 0 ] || { cat "$out/speed5" "$out/speed1" >&2; echo "net-figures: a game failed" >&2; exit 1; }
load=$(cut -d' ' -f1 /proc/loadavg)
table=$(
  echo "| game (over ENet) | seat | D | stalled per minute | bytes a second sent |"
  echo "|---|---|---|---|---|"
  for speed in 5 1; do
    grep '^figures:' "$out/speed$speed" | sed 's/[;,]//g' | awk -v speed=$speed '{
      seat = $4 == "1:" ? "host" : ($4 == "2:" ? "guest 1" : "guest 2")
      d = $7; stalled = $10; waits = $13; bytes = $19; real = $22
      printf "| Speed %s | %s | %d ms | %.0f ms (%.2f %%) | %.0f |\n", speed, seat, d, stalled * 60000 / waits, stalled * 100 / waits, bytes * 1000 / real
    }'
  done
  echo
  echo "Measured $(date -u '+%Y-%m-%d') by \`tools/net-figures.sh\` (load average $load)."
)
echo "$table"
if [ "${1:-}" = --readme ]; then
  python3 - "$table" <<'PY'
import sys
text = open("README.md", encoding="utf-8").read()
begin, end = "<!-- net figures: tools/net-figures.sh -->\n", "<!-- end of net figures -->\n"
a, b = text.index(begin) + len(begin), text.index(end)
open("README.md", "w", encoding="utf-8").write(text[:a] + sys.argv[1] + "\n" + text[b:])
PY
fi
