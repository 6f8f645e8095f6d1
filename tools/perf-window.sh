#!/usr/bin/env bash
# Play at Speed 1 in a real window on a virtual X display (Xvfb, no GPU): the
# CPU of the game and of the X server while one worm runs round an empty
# level, the game's wake-ups a second and its memory.
#
#   tools/perf-window.sh [GAME_BINARY] [SECONDS] [WIDTH HEIGHT]
#   tools/perf-window.sh --floor [SECONDS]
#   tools/perf-window.sh --readme [GAME_BINARY]
#
# Defaults: build/kiemurakilpa, 20 s, the window as it opens (800 x 600 on
# Xvfb's 1280 x 1024 screen). --floor measures tools/wake_floor.cpp instead:
# the same wake-ups and writes with no game and no X server, what this
# machine charges for them alone. --readme measures RUNS times (5) at 1 x,
# each followed by the floor, and at 1000 x 750, and writes the README's
# table of these figures. Needs Xvfb, xdotool and a C++ compiler.
set -euo pipefail

# CPU time to the nanosecond (the scheduler's own count, not clock ticks)
# and wake-ups (the times a thread slept and was woken; being preempted by
# other programs is not counted), summed over all threads of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{t += $1} END {printf "%d", t}'; }
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }

if [ "${1:-}" = "--floor" ]; then
  seconds=${2:-20}
  work=$(mktemp -d)
  trap 'kill "${floor:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  c++ -std=c++20 -O2 -o "$work/wake_floor" "$(dirname "$0")/wake_floor.cpp"
  "$work/wake_floor" $((seconds + 3)) &
  floor=$!
  sleep 1
  reader=$(pgrep -P "$floor")
  f0=$(cpu_ns "$floor") r0=$(cpu_ns "$reader")
  sleep "$seconds"
  f1=$(cpu_ns "$floor") r1=$(cpu_ns "$reader")
  awk -v f=$((f1 - f0)) -v r=$((r1 - r0)) -v s="$seconds" -v load="$(cut -d' ' -f1 /proc/loadavg)" -v raw="${PERF_RAW:-}" 'BEGIN {
    if (raw != "") { printf "%.2f %.2f %.2f %s\n", 100 * f / (s * 1e9), 100 * r / (s * 1e9), 100 * (f + r) / (s * 1e9), load; exit }
    printf "the wake-ups and writes alone, over %d s (load average %s):\n", s, load
    printf "  the sleeper  %5.2f %% of a core\n", 100 * f / (s * 1e9)
    printf "  the reader   %5.2f %% of a core\n", 100 * r / (s * 1e9)
    printf "  together     %5.2f %% of a core\n", 100 * (f + r) / (s * 1e9)
  }'
  exit 0
fi

if [ "${1:-}" = "--readme" ]; then
  game=${2:-build/kiemurakilpa}
  runs=${RUNS:-5}
  raw=$(mktemp)
  trap 'rm -f "$raw"' EXIT
  for label in 1x 1000; do
    size=()
    [ "$label" = 1000 ] && size=(1000 750)
    for _ in $(seq "$runs"); do
      # A run whose window did not come up is tried once more.
      line=$(PERF_RAW=1 "$0" "$game" 20 "${size[@]}" 2>/dev/null) || line=$(PERF_RAW=1 "$0" "$game" 20 "${size[@]}")
      echo "$label $line" >>"$raw"
      if [ "$label" = 1x ]; then echo "floor $(PERF_RAW=1 "$0" --floor 20)" >>"$raw"; fi
    done
  done
  awk -v runs="$runs" -v day="$(date -u +'%-d %B %Y')" '
    function range(k, unit,   lo, hi) {
      lo = min[k]; hi = max[k]
      return lo == hi ? sprintf("%.2f%s", lo, unit) : sprintf("%.2f–%.2f%s", lo, hi, unit)
    }
    function keep(k, v) {
      if (!(k in min) || v < min[k]) min[k] = v
      if (!(k in max) || v > max[k]) max[k] = v
    }
    $1 == "floor" { keep("floorgame", $2); keep("floorx", $3); keep("floorboth", $4); keep("load", $5); next }
    { size = $1; keep(size "game", $2); keep(size "x", $3); keep(size "both", $4); keep(size "wake", $5)
      keep(size "rss", $6); keep("load", $7) }
    END {
      printf "Measured on %s by `tools/perf-window.sh --readme`: %d runs of 20 s at each size, the load average %s–%s.\n\n", day, runs, min["load"], max["load"]
      print "| figure | goal | measured |"
      print "|---|---|---|"
      printf "| play at Speed 1: the game | ≤ 0.35 %% of a core | %s |\n", range("1xgame", " %")
      printf "| play at Speed 1: the X server | | %s |\n", range("1xx", " %")
      printf "| play at Speed 1: the two together | ≤ 0.6 %% | %s |\n", range("1xboth", " %")
      printf "| play at Speed 1: wake-ups of the game | ≤ 70 a second | %s |\n", range("1xwake", " a second")
      printf "| the same wake-ups and writes alone (`tools/wake_floor.cpp`), after each run | | the sleeper %s, the reader %s, together %s |\n", range("floorgame", " %"), range("floorx", " %"), range("floorboth", " %")
      printf "| play at Speed 1 at 1000 × 750 | | the game %s, with the X server %s |\n", range("1000game", " %"), range("1000both", " %")
      printf "| resident memory, 1 thread | | %s at 1 ×, %s at 1000 × 750 |\n", range("1xrss", " MB"), range("1000rss", " MB")
    }' "$raw" | python3 "$(dirname "$0")/readme_figures.py" window
  exit 0
fi

game=$(realpath "${1:-build/kiemurakilpa}")
seconds=${2:-20}
size=("${@:3:2}")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number itself and tells it on a pipe.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "perf-window: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# One player at Speed 1, the player's own levels: one empty level whose worm
# starts in the middle heading right, so it runs round the wrapping field.
mkdir "$work/game"
{
  printf '1\r\n20\r\n1\r\n'
  for v in 15 15 40 5 20 25 63 0 63 0 63 0 63 0 0; do printf '%s\r\n' "$v"; done
  printf '4\r\n6\r\n8\r\n5\r\n\x86\r\n\x84\r\nd\r\ng\r\nr\r\nf\r\nq\r\na\r\nk\r\n\x94\r\no\r\nl\r\nu\r\nj\r\n'
  printf '6\r\n'
} >"$work/game/setup.cfg"
printf '5820\r\n35\r\n8\r\n0\r\n1\r\n0\r\n10\r\n4\r\n0\r\n1\r\n0\r\n10\r\n12\r\n0\r\n1\r\n0\r\n' >"$work/game/taso1o.dat"

# A window memory of its own: the window opens as for a new player, whatever
# size the player's own game last had, and the player's is left as it is.
mkdir "$work/config"
XDG_CONFIG_HOME="$work/config" "$game" --dir "$work/game" >"$work/game.log" 2>&1 &
pid=$!
pids+=("$pid")
# PERF_PID=FILE: the game's process id, for a profiler to attach to.
if [ -n "${PERF_PID:-}" ]; then echo "$pid" >"$PERF_PID"; fi
wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.05
done
[ -n "$wid" ] || { echo "perf-window: no window appeared" >&2; cat "$work/game.log" >&2; exit 1; }
if [ ${#size[@]} -eq 2 ]; then xdotool windowsize "$wid" "${size[0]}" "${size[1]}"; fi
# The intro cut short, its hold waited out, a new game.
xdotool key --window "$wid" space
sleep 6.5
xdotool key --window "$wid" Return
sleep 2

g0=$(cpu_ns "$pid") x0=$(cpu_ns "$xvfb") w0=$(switches "$pid")
sleep "$seconds"
g1=$(cpu_ns "$pid") x1=$(cpu_ns "$xvfb") w1=$(switches "$pid")
kill -0 "$pid" || { echo "perf-window: the game ended during the measurement" >&2; exit 1; }
memory=$(awk '/^VmRSS/ {r = $2} /^Threads/ {t = $2} END {printf "%.1f MB resident, %d thread%s", r / 1024, t, t == 1 ? "" : "s"}' "/proc/$pid/status")
# PERF_SHOT=FILE: the window as the measurement ended, to see the worm still runs.
if [ -n "${PERF_SHOT:-}" ]; then import -window "$wid" "PNG24:$PERF_SHOT"; fi

# PERF_RAW=1: one line for --readme: the game, the X server and both in % of
# a core, wake-ups a second, resident MB, the load average.
if [ -n "${PERF_RAW:-}" ]; then
  awk -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v w=$((w1 - w0)) -v s="$seconds" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    -v rss="$(awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")" \
    'BEGIN {printf "%.2f %.2f %.2f %.1f %s %s\n", 100 * g / (s * 1e9), 100 * x / (s * 1e9), 100 * (g + x) / (s * 1e9), w / s, rss, load}'
  exit 0
fi
awk -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v w=$((w1 - w0)) -v s="$seconds" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v memory="$memory" 'BEGIN {
  printf "over %d s at Speed 1 (load average %s):\n", s, load
  printf "  the game     %5.2f %% of a core\n", 100 * g / (s * 1e9)
  printf "  the X server %5.2f %% of a core\n", 100 * x / (s * 1e9)
  printf "  together     %5.2f %% of a core\n", 100 * (g + x) / (s * 1e9)
  printf "  wake-ups     %5.1f a second\n", w / s
  printf "  memory       %s\n", memory
}'
