#include "shell/page_text.h"

#include <map>
#include <vector>

#include "shell/cp437.h"

namespace kovir {

namespace {
// A cell's pixels as bits, one per pixel: set where the pixel is not colour 0 (written text
// paints its glyph in the text colour and the rest of its cell in colour 0).
using CellBits = std::vector<bool>;

CellBits cell_bits(const Page& page, int row, int column) {
  const PageGeometry& g = page.geometry();
  CellBits bits;
  bits.reserve(static_cast<std::size_t>(g.cell_width_px) *
               static_cast<std::size_t>(g.cell_height_px));
  for (int y = 0; y < g.cell_height_px; ++y) {
    for (int x = 0; x < g.cell_width_px; ++x) {
      bits.push_back(
          page.pixel((column - 1) * g.cell_width_px + x, (row - 1) * g.cell_height_px + y) != 0);
    }
  }
  return bits;
}

// Every glyph of the font by its bits. A blank's bits read as the blank itself, not as 0 or
// 255, and a cell filled all over (a drawing) as no character rather than the full block.
std::map<CellBits, unsigned char> glyphs_of(const Font& font, const PageGeometry& g) {
  std::map<CellBits, unsigned char> glyphs;
  for (int code = 255; code >= 1; --code) {
    if (code == 0xDB) continue;
    CellBits bits;
    for (int y = 0; y < g.cell_height_px; ++y) {
      const std::uint8_t row =
          y < font.height_px() ? font.row_bits(static_cast<unsigned char>(code), y) : 0;
      for (int x = 0; x < g.cell_width_px; ++x) bits.push_back((row & (0x80 >> x)) != 0);
    }
    if (code >= 32 || glyphs.count(bits) == 0) glyphs[bits] = static_cast<unsigned char>(code);
  }
  glyphs[CellBits(
      static_cast<std::size_t>(g.cell_width_px) * static_cast<std::size_t>(g.cell_height_px),
      false)] = ' ';
  return glyphs;
}
}  // namespace

std::string page_text(const Page& page) {
  const PageGeometry& g = page.geometry();
  const auto glyphs = glyphs_of(page.font(), g);
  std::string text;
  for (int row = 1; row <= g.rows; ++row) {
    std::string cp437;
    for (int column = 1; column <= g.columns; ++column) {
      CellBits bits = cell_bits(page, row, column);
      auto found = glyphs.find(bits);
      if (found == glyphs.end()) {
        // Lines drawn along a cell's last pixel row (box and layout edges) cross it; no glyph
        // uses that row, so the cell is read without it.
        std::fill(bits.end() - g.cell_width_px, bits.end(), false);
        found = glyphs.find(bits);
      }
      cp437 += found == glyphs.end() ? ' ' : static_cast<char>(found->second);
    }
    while (!cp437.empty() && cp437.back() == ' ') cp437.pop_back();
    text += to_utf8(cp437) + "\n";
  }
  return text;
}

}  // namespace kovir
