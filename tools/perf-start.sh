#!/usr/bin/env bash
# The time from running the game to its first picture in a window on a
# virtual X display (Xvfb, no GPU), and of --version alone: the least, the
# median and the most of a number of runs.
#
#   tools/perf-start.sh [GAME_BINARY] [RUNS]
#   tools/perf-start.sh --readme [GAME_BINARY]
#
# --readme: ROUNDS (3) of 30 runs each, written into the README's table of
# these figures.
#
# Defaults: build/kiemurakilpa, 30 runs. Needs Xvfb. The time from before the
# program is run includes starting it (fork and exec) and loading its
# libraries; "after the start" counts from its own static initialisation.
set -euo pipefail

if [ "${1:-}" = "--readme" ]; then
  game=${2:-build/kiemurakilpa}
  rounds=${ROUNDS:-3}
  raw=$(mktemp)
  trap 'rm -f "$raw"' EXIT
  for _ in $(seq "$rounds"); do PERF_RAW=1 "$0" "$game" 30 >>"$raw"; done
  awk -v rounds="$rounds" -v day="$(date -u +'%-d %B %Y')" '
    function keep(k, v) {
      if (!(k in min) || v < min[k]) min[k] = v
      if (!(k in max) || v > max[k]) max[k] = v
    }
    { keep($1 "least", $2); keep($1 "median", $3); keep($1 "most", $4); keep("load", $5) }
    function row(what, k, goal) {
      printf "| %s |%s| least %.1f, median %.1f–%.1f, most %.1f–%.1f ms |\n", what, goal == "" ? " " : " " goal " ", min[k "least"], min[k "median"], max[k "median"], min[k "most"], max[k "most"]
    }
    END {
      printf "Measured on %s by `tools/perf-start.sh --readme`: %d rounds of 30 runs, the load average %s–%s.\n\n", day, rounds, min["load"], max["load"]
      print "| figure | goal | measured |"
      print "|---|---|---|"
      row("running the game to its first picture", "exec", "median ≤ 40 ms")
      row("the same from its own static initialisation", "own", "")
      row("`--version`, run to its end", "version", "")
    }' "$raw" | python3 "$(dirname "$0")/readme_figures.py" start
  exit 0
fi

game=$(realpath "${1:-build/kiemurakilpa}")
runs=${2:-30}
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
game_pid=""
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "perf-start: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
mkdir "$work/game"
# A window memory of its own: the window opens as for a new player, and the
# player's own is left as it is.
mkdir "$work/config"
export XDG_CONFIG_HOME="$work/config"

summary() {
  # PERF_RAW=1: "NAME least median most load" for --readme.
  if [ -n "${PERF_RAW:-}" ]; then
    sort -n | awk -v what="$2" -v load="$(cut -d' ' -f1 /proc/loadavg)" '{v[NR] = $1} END {printf "%s %.1f %.1f %.1f %s\n", what, v[1], v[int((NR + 1) / 2)], v[NR], load}'
    return
  fi
  sort -n | awk -v what="$1" '{v[NR] = $1} END {printf "  %-34s min %5.1f  median %5.1f  max %5.1f ms (%d runs)\n", what, v[1], v[int((NR + 1) / 2)], v[NR], NR}'
}

: >"$work/exec" && : >"$work/own"
for _ in $(seq "$runs"); do
  t0=$(date +%s%N)
  KIEMURA_FIRST_FRAME=1 "$game" --dir "$work/game" 2>"$work/stderr" &
  game_pid=$!
  for _ in $(seq 200); do grep -q "first frame" "$work/stderr" && break; sleep 0.01; done
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  line=$(grep "first frame" "$work/stderr") || { echo "perf-start: no first frame" >&2; cat "$work/stderr" >&2; exit 1; }
  awk -v t0="$t0" '{print ($(NF - 1) - t0) / 1e6}' <<<"$line" >>"$work/exec"
  awk '{print $4}' <<<"$line" >>"$work/own"
  sleep 0.1
done
: >"$work/version"
for _ in $(seq "$runs"); do
  t0=$(date +%s%N)
  "$game" --version >/dev/null
  echo $((($(date +%s%N) - t0) / 1000)) | awk '{print $1 / 1000}' >>"$work/version"
done

[ -n "${PERF_RAW:-}" ] || echo "the first picture (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
summary "from before the program is run" exec <"$work/exec"
summary "from its static initialisation" own <"$work/own"
summary "--version, run to its end" version <"$work/version"
