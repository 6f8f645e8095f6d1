#!/usr/bin/env bash
# Set-up, build and run on Debian 12.
#   ./tools/dev.sh play [ARGS...]  install what is missing, build, start the game
#   ./tools/dev.sh test            install what is missing, build normally and with
#                                  the sanitizers, run every test in both builds
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
          libgtest-dev libgmock-dev googletest console-setup-linux hershey-fonts-data
          xvfb xauth xdotool imagemagick x11-utils x11-xkb-utils libx11-dev)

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

jobs="$(nproc 2>/dev/null || echo 2)"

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
    if ((status != 0)); then echo "Some tests failed." >&2; fi
    exit "$status"
    ;;
  *)
    echo "usage: $0 play [game arguments] | test" >&2
    exit 2
    ;;
esac
