/*
 * Reads text back from the page's pixels by matching character cells against the font's glyphs.
 * Cells and glyphs both become strings of '#' and '.', row by row from the top left, so
 * recognising a character is a map lookup. Rows and columns count from 1. The glyph tables are
 * built on first use and shared by all readers.
 */
#include "support/screen_reader.h"

#include <algorithm>
#include <map>
#include <vector>

#include "shell/cp437.h"

namespace kovir::testing {

namespace {
std::string cell_bits(const Page& page, int row, int column) {
  const PageGeometry& g = page.geometry();
  std::string bits;
  for (int y = 0; y < g.cell_height_px; ++y) {
    for (int x = 0; x < g.cell_width_px; ++x) {
      // Any colour but 0 counts as lit, so the same glyph matches whatever colour it was drawn in.
      bits += page.pixel((column - 1) * g.cell_width_px + x, (row - 1) * g.cell_height_px + y) != 0
                  ? '#'
                  : '.';
    }
  }
  return bits;
}

// Tables are keyed by the font's address alone, so a font has to stay at its address and be used
// with one cell height. The returned reference stays valid when other fonts add tables, as map
// nodes do not move.
const std::map<std::string, unsigned char>& glyph_table(const Font& font, int cell_height) {
  static std::map<const Font*, std::map<std::string, unsigned char>> tables;
  auto& table = tables[&font];
  if (!table.empty()) return table;
  // Printable characters first, so that a blank reads as ' ' rather than as 0 or 255.
  std::vector<int> order;
  for (int c = 32; c < 127; ++c) order.push_back(c);
  for (int c = 127; c < 256; ++c) order.push_back(c);
  for (int c = 1; c < 32; ++c) order.push_back(c);
  order.push_back(0);
  for (const int code : order) {
    std::string bits;
    for (int y = 0; y < cell_height; ++y) {
      // Rows below the font's own height are blank, which pads a short glyph to the full cell.
      const std::uint8_t row =
          y < font.height_px() ? font.row_bits(static_cast<unsigned char>(code), y) : 0;
      for (int x = 0; x < 8; ++x) bits += (row & (0x80 >> x)) != 0 ? '#' : '.';
    }
    // emplace keeps the first code stored for a picture, which is why the order above decides
    // between glyphs that look alike.
    table.emplace(bits, static_cast<unsigned char>(code));
  }
  return table;
}
}  // namespace

std::string ScreenReader::text(int row, int column, int length) const {
  const PageGeometry& g = page_.geometry();
  const auto& table = glyph_table(page_.font(), g.cell_height_px);
  std::string cp437;
  for (int c = column; c < column + length; ++c) {
    const std::string bits = cell_bits(page_, row, c);
    auto found = table.find(bits);
    if (found == table.end()) {
      // Lines drawn along a text row's last pixel row (cell edges, box edges) cross the cell;
      // the glyphs leave that row empty, so the cell is read without it.
      std::string without_bottom = bits;
      std::fill(without_bottom.end() - g.cell_width_px, without_bottom.end(), '.');
      found = table.find(without_bottom);
    }
    // An unmatched cell still yields one character, so later cells keep their positions; a real
    // '?' reads the same.
    cp437 += found == table.end() ? '?' : static_cast<char>(found->second);
  }
  return to_utf8(cp437);
}

// Gives the first lit pixel's colour, scanning rows from the top, or 0 for a blank cell.
int ScreenReader::glyph_colour(int row, int column) const {
  const PageGeometry& g = page_.geometry();
  for (int y = 0; y < g.cell_height_px; ++y) {
    for (int x = 0; x < g.cell_width_px; ++x) {
      const int c =
          page_.pixel((column - 1) * g.cell_width_px + x, (row - 1) * g.cell_height_px + y);
      if (c != 0) return c;
    }
  }
  return 0;
}

// Stricter than reading text: the cell must have a single colour and match a glyph exactly, with
// no allowance for a line along its bottom row. A blank cell passes as a space.
bool ScreenReader::is_text_cell(int row, int column) const {
  const PageGeometry& g = page_.geometry();
  const int colour = glyph_colour(row, column);
  for (int y = 0; y < g.cell_height_px; ++y) {
    for (int x = 0; x < g.cell_width_px; ++x) {
      const int c =
          page_.pixel((column - 1) * g.cell_width_px + x, (row - 1) * g.cell_height_px + y);
      if (c != 0 && c != colour) return false;
    }
  }
  const auto& table = glyph_table(page_.font(), g.cell_height_px);
  return table.count(cell_bits(page_, row, column)) != 0;
}

}  // namespace kovir::testing
