#!/usr/bin/env bash
# cmake --install into a fresh prefix: every file in its standard place, and
# the installed game plays its bundled levels, also from a moved prefix.
#   install_test.sh BUILD_DIR PREFIX BUILT_GAME
set -u
build=$1 prefix=$2 built=$3
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$prefix" "$prefix-moved"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in bin/kiemurakilpa share/kiemurakilpa/levels/taso1a.dat share/applications/kiemurakilpa.desktop \
            share/icons/hicolor/128x128/apps/kiemurakilpa.png share/man/man6/kiemurakilpa.6 \
            bin/kiemurakilpa-levels share/man/man6/kiemurakilpa-levels.6 \
            share/doc/kiemurakilpa/README.md share/doc/kiemurakilpa/levels/README.md share/doc/kiemurakilpa/LICENSE; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done
grep -q '^Exec=kiemurakilpa --desktop$' "$prefix/share/applications/kiemurakilpa.desktop" || fail "the desktop entry does not start the game with --desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/kiemurakilpa.desktop" || fail "the desktop entry is not valid"
fi

# The installed tool's --help names the installed map format, wherever the prefix is.
names_its_doc() {  # names_its_doc PREFIX
  local doc
  doc="$(realpath "$1")/share/doc/kiemurakilpa/levels/README.md"
  "$1/bin/kiemurakilpa-levels" --help | grep -qxF "The map format: $doc" || fail "the level tool's --help does not name $doc"
}
names_its_doc "$prefix"

# The first level on the screen, from the built game and from the installed one.
work=$(mktemp -d)
trap 'rm -rf "$work" "$prefix-moved"' EXIT
printf 'key Space\nwait 6100\nkey Enter\nwait 100\nshot level.png\nwait 10\n' >"$work/keys.txt"
shot() {  # shot GAME NAME
  mkdir -p "$work/$2"
  (cd "$work" && "$1" --dir "$work/$2" --script keys.txt >/dev/null 2>&1)
  mv "$work/level.png" "$work/$2.png" 2>/dev/null || fail "$2: no shot"
}
shot "$built" built
shot "$prefix/bin/kiemurakilpa" installed
cmp -s "$work/built.png" "$work/installed.png" || fail "the installed game does not show the bundled first level"
mv "$prefix" "$prefix-moved"
shot "$prefix-moved/bin/kiemurakilpa" moved
cmp -s "$work/built.png" "$work/moved.png" || fail "the installed game, moved, does not find its levels"
names_its_doc "$prefix-moved"
echo "installed; the installed game plays its bundled levels and the tool names its documents"
