#pragma once
// The PC-look console fonts of Debian's console-data package: 8x14 for the 640 x 350 page and
// 8x8 for the 320 x 200 page, read once from their gzip-packed PSF1 files.
//
// Neither file is code page 437 throughout: alt-8x14 holds the Cyrillic letters of code page 866
// in cells 128-175 and 224-241 (and a sign of its own in 252), gr8x8 the Greek letters of code
// page 737 in cells 128-175 and 224-240. Those cells are filled with the code page 437 character's
// glyph from other console-data fonts of the same size, found through their Unicode tables, and
// last from the code page 865 font, which has code page 437's characters in all but three cells.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/font.h"

namespace kovir {

inline constexpr const char* kConsoleFontFolder = "/usr/share/consolefonts/";

// A PSF1 file as it stands: its glyphs and, when it has one, the Unicode table that says which
// character each glyph draws.
struct ConsoleFontFile {
  int height_px = 0;
  int glyph_count = 0;
  std::vector<std::uint8_t> rows;              // height_px bytes a glyph
  std::unordered_map<char32_t, int> glyph_of;  // from the Unicode table; empty without one
  std::span<const std::uint8_t> glyph(int index) const {
    return std::span(rows).subspan(static_cast<std::size_t>(index) * height_px, height_px);
  }
};

// Throws std::runtime_error, naming the file and the package, when it cannot be read.
ConsoleFontFile read_console_font_file(const std::string& path);

// The 256 code page 437 glyphs of each size, made once. Throw std::runtime_error when a file
// cannot be read or no font has a glyph for a cell.
const Font& large_console_font();
const Font& small_console_font();

}  // namespace kovir
