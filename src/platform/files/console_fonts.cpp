/*
 * Builds the two console fonts as full code page 437 sets out of several PSF1 files. The base
 * fonts hold letters of other code pages in some cells, so a recipe lists those cells and the
 * fonts to fill them from. make_console_font reads the files, replaces the listed cells and passes
 * a newly made PSF1 image to Font::from_psf1. The accessors do this once for each size and keep
 * the result.
 */
#include "platform/files/console_fonts.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

#include "shell/cp437.h"

namespace kovir {

namespace {

// Two magic bytes, the mode byte and the glyph height.
constexpr std::size_t kHeaderSize = 4;
constexpr std::uint8_t kMode512 = 0x01;
constexpr std::uint8_t kModeHasTable = 0x02;
constexpr std::uint16_t kTableSeparator = 0xFFFF;
constexpr std::uint16_t kTableSequenceStart = 0xFFFE;

// alt-8x14: the Cyrillic letters of code page 866 and, in 252, a sign of its own.
constexpr std::array<unsigned char, 48 + 18 + 1> kAlt8x14OtherCells = [] {
  // The size has to match the loops: 128 to 175 is 48 cells, 224 to 241 is 18, and 252 is one
  // more. A count too small for them does not compile; one too large would leave zeros, which list
  // cell 0.
  std::array<unsigned char, 48 + 18 + 1> cells{};
  std::size_t n = 0;
  for (unsigned c = 128; c <= 175; ++c) cells[n++] = static_cast<unsigned char>(c);
  for (unsigned c = 224; c <= 241; ++c) cells[n++] = static_cast<unsigned char>(c);
  cells[n] = 252;
  return cells;
}();
// gr8x8: the Greek letters of code page 737.
constexpr std::array<unsigned char, 48 + 17> kGr8x8OtherCells = [] {
  // Here the second range ends at 240, which makes 17 cells. Cells 176 to 223 are not listed, so
  // they stay as the base font draws them.
  std::array<unsigned char, 48 + 17> cells{};
  std::size_t n = 0;
  for (unsigned c = 128; c <= 175; ++c) cells[n++] = static_cast<unsigned char>(c);
  for (unsigned c = 224; c <= 240; ++c) cells[n++] = static_cast<unsigned char>(c);
  return cells;
}();
// Code page 865 is code page 437 with ø, Ø and ¤ in place of ¢, ¥ and ».
constexpr std::array<unsigned char, 3> kCodePage865OtherCells = {155, 157, 175};

// A file whose cells are code page 437 but for the ones listed.
struct CodePage437Font {
  const char* file;                            // in kConsoleFontFolder
  std::span<const unsigned char> other_cells;  // cells holding characters of another code page
};

// Where each size's glyphs come from: the base font, then the fonts that fill its other cells, in
// order of preference (fonts with a Unicode table), then a last code page 437 font.
struct ConsoleFontRecipe {
  CodePage437Font base;
  std::span<const char* const> unicode_fonts;
  CodePage437Font last;
};

constexpr const char* kLargeUnicodeFonts[] = {"lat1-14.psf.gz"};
// The order counts: the first font that has the character supplies it.
constexpr const char* kSmallUnicodeFonts[] = {"iso03.f08.psf.gz", "lat1-08.psf.gz"};

std::string problem_reading(const std::string& path) {
  return "cannot read the console font " + path + " (it comes with Debian's console-data package)";
}

std::vector<std::uint8_t> read_gzip_file(const std::string& path) {
  const std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(path.c_str(), "rb"), &gzclose);
  if (!file) throw std::runtime_error(problem_reading(path));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[4096];
  int got = 0;
  // gzread gives 0 at the end of the file and a negative number on an error, so the two are told
  // apart after the loop.
  while ((got = gzread(file.get(), chunk, sizeof chunk)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > (1U << 20)) throw std::runtime_error(problem_reading(path) + ": too large");
  }
  if (got < 0) throw std::runtime_error(problem_reading(path));
  return bytes;
}

// The table lists each glyph's characters as little-endian 16-bit values, closed by a separator.
// The bytes 41 00 FF FF 42 00 give 0x41 to glyph 0 and 0x42 to glyph 1. An odd byte at the end is
// ignored, as is whatever follows the last glyph's entry.
void read_unicode_table(std::span<const std::uint8_t> table, ConsoleFontFile& font) {
  int glyph = 0;
  bool in_sequence = false;
  for (std::size_t i = 0; i + 1 < table.size() && glyph < font.glyph_count; i += 2) {
    const auto value = static_cast<std::uint16_t>(table[i] | (table[i + 1] << 8));
    if (value == kTableSeparator) {
      ++glyph;
      in_sequence = false;
    } else if (value == kTableSequenceStart) {
      // Skipping lasts until the next separator, so single characters must stand ahead of the
      // sequences in an entry.
      in_sequence = true;  // what follows draws a character from several code points
    } else if (!in_sequence) {
      font.glyph_of.emplace(value, glyph);  // the first glyph for a character wins
    }
  }
}

}  // namespace

ConsoleFontFile read_console_font_file(const std::string& path) {
  const std::vector<std::uint8_t> bytes = read_gzip_file(path);
  if (bytes.size() < kHeaderSize || bytes[0] != 0x36 || bytes[1] != 0x04) {
    throw std::runtime_error(problem_reading(path) + ": not a PSF1 font");
  }
  ConsoleFontFile font;
  font.height_px = bytes[3];
  font.glyph_count = (bytes[2] & kMode512) != 0 ? 512 : 256;
  if (font.height_px < 1 || font.height_px > 32) {
    throw std::runtime_error(problem_reading(path) + ": a bad glyph height");
  }
  // A PSF1 glyph is 8 pixels wide, so each row is one byte: 256 glyphs of 14 rows take 3584 bytes,
  // and the file needs at least 3588.
  const std::size_t glyph_bytes = static_cast<std::size_t>(font.glyph_count) * font.height_px;
  if (bytes.size() < kHeaderSize + glyph_bytes) {
    throw std::runtime_error(problem_reading(path) + ": cut short");
  }
  const auto glyphs_end = bytes.begin() + static_cast<long>(kHeaderSize + glyph_bytes);
  font.rows.assign(bytes.begin() + kHeaderSize, glyphs_end);
  if ((bytes[2] & kModeHasTable) != 0) {
    read_unicode_table(std::span(bytes).subspan(kHeaderSize + glyph_bytes), font);
  }
  return font;
}

namespace {
constexpr ConsoleFontRecipe kLargeFontRecipe = {
    {"alt-8x14.psf.gz", kAlt8x14OtherCells},
    kLargeUnicodeFonts,
    {"cp865-8x14.psf.gz", kCodePage865OtherCells},
};
constexpr ConsoleFontRecipe kSmallFontRecipe = {
    {"gr8x8.psf.gz", kGr8x8OtherCells},
    kSmallUnicodeFonts,
    {"cp865-8x8.psf.gz", kCodePage865OtherCells},
};

// Needs every file of the recipe, even one that ends up supplying no glyph: a file that cannot be
// read throws before any cell is replaced.
Font make_console_font(const ConsoleFontRecipe& recipe) {
  const auto file_path = [](const char* file) { return std::string(kConsoleFontFolder) + file; };
  const ConsoleFontFile base = read_console_font_file(file_path(recipe.base.file));
  std::vector<ConsoleFontFile> unicode_fonts;
  for (const char* file : recipe.unicode_fonts) {
    unicode_fonts.push_back(read_console_font_file(file_path(file)));
  }
  const ConsoleFontFile last = read_console_font_file(file_path(recipe.last.file));

  // Mode 0 stands for 256 glyphs and no Unicode table, so the base font's own table is not carried
  // over.
  std::vector<std::uint8_t> psf = {0x36, 0x04, 0, static_cast<std::uint8_t>(base.height_px)};
  psf.insert(psf.end(), base.rows.begin(), base.rows.end());
  // Overwrites one cell in place. With 14 rows, cell 128 starts at byte 4 + 128 * 14 = 1796.
  const auto put = [&](unsigned char cell, std::span<const std::uint8_t> glyph) {
    std::copy(glyph.begin(), glyph.end(),
              psf.begin() + static_cast<long>(kHeaderSize + std::size_t{cell} * base.height_px));
  };
  const auto is_other = [](const CodePage437Font& font, unsigned char cell) {
    return std::find(font.other_cells.begin(), font.other_cells.end(), cell) !=
           font.other_cells.end();
  };
  for (const unsigned char cell : recipe.base.other_cells) {
    const char32_t character = cp437_to_unicode(cell);
    bool found = false;
    for (const ConsoleFontFile& font : unicode_fonts) {
      const auto it = font.glyph_of.find(character);
      // A glyph of another height would leave rows of the old one or run into the next cell, so
      // such a font is passed over.
      if (font.height_px == base.height_px && it != font.glyph_of.end()) {
        put(cell, font.glyph(it->second));
        found = true;
        break;
      }
    }
    // The last font is looked up by cell number, not by character, which holds only where it
    // agrees with code page 437. Cells 155, 157 and 175 must therefore come from a Unicode font.
    if (!found && last.height_px == base.height_px && !is_other(recipe.last, cell)) {
      put(cell, last.glyph(cell));
      found = true;
    }
    // A missing glyph stops the build; otherwise a letter of the wrong alphabet would stay in the
    // cell unnoticed.
    if (!found) {
      throw std::runtime_error("no console font has a glyph for code page 437 character " +
                               std::to_string(cell) + " (console-data's fonts are needed)");
    }
  }
  return Font::from_psf1(psf);
}

}  // namespace

// The font is built on the first call. If that throws, the next call starts afresh.
const Font& large_console_font() {
  static const Font font = make_console_font(kLargeFontRecipe);
  return font;
}

const Font& small_console_font() {
  static const Font font = make_console_font(kSmallFontRecipe);
  return font;
}

}  // namespace kovir
