#!/bin/sh
# The net game's figures between machines in network namespaces (about 80 ms
# round trips with jitter, 2 % loss each way; see tests/net/lab_games.sh):
# the input delay D, the time the clock stalled waiting for keys per minute
# of timed waits, and the bytes a second each seat sent, for a 60 s
# three-player game at Speed 5 and at Speed 1 over ENet, and the same games
# with guest 2 over WebSocket, as a browser joins. Needs root, vde2 and
# nftables.
#   tools/net-figures.sh [--readme]   print the table; --readme also writes it
#                                     into README.md (tools/readme_figures.py net)
set -eu
cd "$(dirname "$0")/.."
program=build/kiemurakilpa
[ -x "$program" ] || { echo "net-figures: build the game first (cmake --build build)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Both speeds at once, each in namespaces of its own; ENet, then WebSocket.
status=0
for link in speed websocket; do
  sh tests/net/lab_games.sh "$program" ${link}5 >"$out/${link}5" 2>&1 &
  five=$!
  sh tests/net/lab_games.sh "$program" ${link}1 >"$out/${link}1" 2>&1 &
  one=$!
  wait $five || status=1
  wait $one || status=1
done
[ $status = 0 ] || { cat "$out"/* >&2; echo "net-figures: a game failed" >&2; exit 1; }
load=$(cut -d' ' -f1 /proc/loadavg)
table=$(
  echo "| game | seat | D | stalled per minute | bytes a second sent |"
  echo "|---|---|---|---|---|"
  for link in speed websocket; do for speed in 5 1; do
    grep '^figures:' "$out/$link$speed" | sed 's/[;,]//g' | awk -v speed=$speed -v link=$link '{
      seat = $4 == "1:" ? "host" : ($4 == "2:" ? "guest 1" : "guest 2")
      over = link == "websocket" ? "guest 2 over WebSocket" : "over ENet, the guests linked"
      if (link == "websocket" && $4 == "3:") seat = "**guest 2 (WebSocket)**"
      d = $7; stalled = $10; waits = $13; bytes = $19; real = $22
      printf "| Speed %s, %s | %s | %d ms | %.0f ms (%.2f %%) | %.0f |\n", speed, over, seat, d, stalled * 60000 / waits, stalled * 100 / waits, bytes * 1000 / real
    }'
  done; done
  echo
  echo "Measured $(date -u '+%Y-%m-%d') by \`tools/net-figures.sh --readme\` (load average $load)."
)
echo "$table"
if [ "${1:-}" = --readme ]; then
  echo "$table" | python3 tools/readme_figures.py net
fi
