#!/usr/bin/env bash
# Set-up, build and run on Debian 12.
#   ./tools/dev.sh play [ARGS...]  install what the game needs, build the game and
#                                  the level tool, start the game
#   ./tools/dev.sh web             install what is missing, build the web page into
#                                  build-web/ and serve it on 127.0.0.1 ($PORT, 8000)
#   ./tools/dev.sh test            install what the tests need too, build normally and with
#                                  the sanitizers, run every test in both builds,
#                                  build the web page and run its browser tests,
#                                  then short runs of the fuzzers and the soak
#   ./tools/dev.sh soak-long       a night's soak and fuzzing (see the README)
set -euo pipefail

cd "$(dirname "$0")/.."

# What the game and the level tool need to be built and run (play). One
# package a line, so that lists added to from two sides merge cleanly.
play_packages=(
  build-essential
  cmake
  pkg-config
  libsdl2-dev
  libx11-dev
  libxext-dev
  libpng-dev
  libdeflate-dev
  libenet-dev
  libwebsockets-dev
  zlib1g-dev
  console-setup-linux
  hershey-fonts-data
)
# What the tests need besides (test, and CI on a fresh machine): the unit
# tests, the document and level-set checks, the real window under a virtual
# X display, the fuzzers and the soak.
test_packages=(
  libgtest-dev
  libgmock-dev
  googletest
  python3
  xvfb
  xauth
  xdotool
  imagemagick
  x11-utils
  x11-xkb-utils
  clang
  libclang-rt-14-dev
  vde-switch
  vde-wirefilter
  nftables
  iproute2
)
# The web page and its browser tests: Debian's emscripten and chromium; the
# tests' npm package comes from web/package-lock.json.
web_packages=(
  emscripten
  chromium
)

install_missing() {  # install_missing PACKAGE...
  local missing=() p
  for p in "$@"; do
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

have_emscripten() {
  command -v em++ >/dev/null && return 0
  echo "No emscripten: the web page and its browser tests are skipped (sudo apt-get install emscripten)." >&2
  return 1
}

# The web page into build-web/, and the folder a static server serves into
# build-web/site.
build_web() {
  cmake --preset web &&
    cmake --build build-web -j "$jobs" &&
    cmake --install build-web --prefix build-web/site
}

# The browser tests' library, exactly as the lockfile pins it; it never
# downloads a browser of its own (Debian's chromium is used).
npm_packages() {
  command -v npm >/dev/null || install_missing nodejs npm
  (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}

build() {  # build DIR [CMAKE ARGS...]
  local dir="$1"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  play)
    shift
    install_missing "${play_packages[@]}"
    # The game, its bundled levels and the level tool; no test is built.
    build build -DKIEMURA_TESTS=OFF
    # The player's settings, saves and scores live outside the source tree,
    # in the player's data directory, as when started from the desktop menu.
    exec ./build/kiemurakilpa --desktop "$@"
    ;;
  web)
    install_missing "${play_packages[@]}" "${web_packages[@]}"
    have_emscripten || exit 1
    build_web
    npm_packages  # for the page's tests and figures (cd web && npm test)
    exec python3 tools/serve_web.py build-web/site "${PORT:-8000}"
    ;;
  test)
    install_missing "${play_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
    status=0
    build build -DKIEMURA_TESTS=ON
    (cd build && ctest --output-on-failure -j "$jobs") || status=1
    build build-asan -DKIEMURA_TESTS=ON -DKIEMURA_SANITIZE=ON
    (cd build-asan && ctest --output-on-failure -j "$jobs") || status=1
    # The page in Debian's chromium, one test file at a time; the native
    # build (build/) is what the page's pictures are compared with.
    if have_emscripten; then
      if build_web && npm_packages; then
        # The README's sizes of the page against the page just built.
        python3 tests/docs/check_docs.py --source . --site build-web/site || status=1
        (cd web && node --test --test-concurrency=1 tests/) || status=1
      else
        status=1
      fi
    fi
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
    install_missing "${play_packages[@]}" "${test_packages[@]}"
    build build-asan -DKIEMURA_TESTS=ON -DKIEMURA_SANITIZE=ON
    # The fuzzers and the soak side by side.
    status=0
    FUZZ_BUILD_JOBS="$jobs" ./tools/fuzz.sh long "${FUZZ_SECONDS:-28800}" &
    fuzzing=$!
    python3 tools/soak.py --binary build-asan/kiemurakilpa --jobs "$jobs" --steps "${SOAK_STEPS:-50000000}" || status=1
    wait "$fuzzing" || status=1
    exit "$status"
    ;;
  *)
    echo "usage: $0 play [game arguments] | web | test | soak-long" >&2
    exit 2
    ;;
esac
