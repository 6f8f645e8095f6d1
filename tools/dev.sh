#!/usr/bin/env bash
# Set-up, build and run on Debian 12.
#   ./tools/dev.sh play [ARGS...]  install what is missing, build, start the game
#   ./tools/dev.sh test            install what is missing, build normally and with
#                                  the sanitizers, run every test in both builds,
#                                  then short runs of the fuzzers and the soak
#   ./tools/dev.sh soak-long       a night's soak and fuzzing (see the README)
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
          libgtest-dev libgmock-dev googletest console-setup-linux hershey-fonts-data
          xvfb xauth xdotool imagemagick x11-utils x11-xkb-utils libx11-dev
          clang libclang-rt-14-dev python3)

install_missing() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

build() {  # build DIR [CMAKE ARGS...]
  local dir="$1"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  play)
    shift
    install_missing
    build build
    # The player's settings, saves and scores live outside the source tree,
    # in the player's data directory, as when started from the desktop menu.
    exec ./build/kiemurakilpa --desktop "$@"
    ;;
  test)
    install_missing
    status=0
    build build
    (cd build && ctest --output-on-failure -j "$jobs") || status=1
    build build-asan -DKIEMURA_SANITIZE=ON
    (cd build-asan && ctest --output-on-failure -j "$jobs") || status=1
    # Every fuzzer for a fixed number of runs from its corpus, and a soak of
    # random games in the sanitizer build.
    if command -v clang++ >/dev/null; then
      FUZZ_BUILD_JOBS="$jobs" ./tools/fuzz.sh short || status=1
    else
      echo "No clang++: the fuzzers are skipped." >&2
    fi
    python3 tools/soak.py --binary build-asan/kiemurakilpa --jobs "$jobs" || status=1
    if ((status != 0)); then echo "Some tests failed." >&2; fi
    exit "$status"
    ;;
  soak-long)
    install_missing
    build build-asan -DKIEMURA_SANITIZE=ON
    # The fuzzers and the soak side by side.
    status=0
    FUZZ_BUILD_JOBS="$jobs" ./tools/fuzz.sh long "${FUZZ_SECONDS:-28800}" &
    fuzzing=$!
    python3 tools/soak.py --binary build-asan/kiemurakilpa --jobs "$jobs" --steps "${SOAK_STEPS:-50000000}" || status=1
    wait "$fuzzing" || status=1
    exit "$status"
    ;;
  *)
    echo "usage: $0 play [game arguments] | test | soak-long" >&2
    exit 2
    ;;
esac
