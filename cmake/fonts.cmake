# Font tables: filled in by the font build step. Until then the game has no glyphs.
set(KIEMURA_FONT_SOURCES "")
