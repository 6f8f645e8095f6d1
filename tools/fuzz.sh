#!/usr/bin/env bash
# The libFuzzer harnesses of fuzz/ (level files, setup.cfg, key scripts,
# save slots, the high-score table, replays, the level tool's maps, net
# messages),
# built with clang++ into build-fuzz/.
#   tools/fuzz.sh build            build them
#   tools/fuzz.sh short            a fixed number of runs each from its corpus,
#                                  all at once (what the test command runs)
#   tools/fuzz.sh long [SECONDS]   each harness for SECONDS (default 28800, a
#                                  night), all at once; what they find is
#                                  kept in build-fuzz/corpus/HARNESS and reused
# Crashes and broken invariants are written to build-fuzz/artifacts/ and make
# the command fail. FUZZ_WORKERS=N runs N processes a harness in long mode.
set -euo pipefail

cd "$(dirname "$0")/.."

harnesses=(level settings key_script saves scores replay level_map net_message)
# Short mode: runs a harness, about ten seconds each in the sanitized build.
declare -A short_runs=([level]=2500 [settings]=4000 [key_script]=3000 [saves]=1200 [scores]=700 [replay]=20000
  [level_map]=4000 [net_message]=20000)
# Seeds read besides a harness's corpus in fuzz/corpus.
declare -A seeds=([level_map]=levels/maps)

build() {
  command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed" >&2; exit 2; }
  # The harnesses play on the bundled levels, which the game's build makes.
  if ! compgen -G "build/levels/taso*.dat" >/dev/null; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build --target kiemura_levels -j "${FUZZ_BUILD_JOBS:-6}" >/dev/null
  fi
  cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKIEMURA_LEVELS_DIR="$PWD/build/levels" >/dev/null
  cmake --build build-fuzz -j "${FUZZ_BUILD_JOBS:-6}"
}

# run HARNESS WORK_DIR LOG [libFuzzer flags...]
run() {
  local h="$1" work="$2" log="$3"
  shift 3
  mkdir -p "$work" build-fuzz/artifacts
  # The first directory takes the new inputs; the corpus in the repository is only read.
  # shellcheck disable=SC2086 # a harness's seed directories, if any
  ./build-fuzz/fuzz_"$h" -dict="fuzz/$h.dict" -artifact_prefix="build-fuzz/artifacts/$h-" \
    -print_final_stats=1 "$@" "$work" "fuzz/corpus/$h" ${seeds[$h]:-} >"$log" 2>&1
}

report() {  # report HARNESS LOG STATUS
  local h="$1" log="$2" status="$3" runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [[ "$status" -eq 0 ]]; then
    echo "fuzz: $h: $runs inputs, no fault"
  else
    echo "fuzz: $h FAILED (status $status), see build-fuzz/artifacts/ and $log" >&2
    grep -E 'invariant broken|ERROR|SUMMARY|runtime error' "$log" | head -5 >&2 || true
  fi
}

mode="${1:-short}"
case "$mode" in
  build) build ;;
  short | long)
    logs="build-fuzz/logs"
    mkdir -p "$logs"
    build >"$logs/build.log" 2>&1 || { tail -40 "$logs/build.log" >&2; exit 2; }
    seconds="${2:-28800}"
    declare -A pids
    for h in "${harnesses[@]}"; do
      if [[ "$mode" == short ]]; then
        work="build-fuzz/short/$h"
        rm -rf "$work"
        run "$h" "$work" "$logs/$h.log" -runs="${short_runs[$h]}" -seed=1 &
      else
        flags=(-max_total_time="$seconds")
        if [[ -n "${FUZZ_WORKERS:-}" ]]; then flags+=(-fork="$FUZZ_WORKERS" -ignore_crashes=0); fi
        run "$h" "build-fuzz/corpus/$h" "$logs/$h.log" "${flags[@]}" &
      fi
      pids[$h]=$!
    done
    status=0
    for h in "${harnesses[@]}"; do
      s=0
      wait "${pids[$h]}" || s=$?
      report "$h" "$logs/$h.log" "$s"
      ((s == 0)) || status=1
    done
    exit "$status"
    ;;
  *)
    echo "usage: $0 build | short | long [SECONDS]" >&2
    exit 2
    ;;
esac
