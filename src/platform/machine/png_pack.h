// Packs a shot's rows into a zlib stream, made for what a screen holds: long
// runs, rows like the row above or shifted by a pixel, and glyphs that come
// again along a row. A general packer looks at every byte; this one only at
// the start of each match, so a screen costs a fraction of the time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The zlib stream of `rows` (rows of rowLength bytes each) put into `zlib`.
void PackRows(std::string_view rows, std::size_t rowLength, std::string& zlib);
