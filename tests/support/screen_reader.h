#pragma once
// Reads the page back as text: each text cell is recognised by matching its pixels against the
// font's glyphs (a pixel of any colour but 0 is a glyph pixel).

#include <string>

#include "shell/page.h"

namespace kovir::testing {

class ScreenReader {
 public:
  explicit ScreenReader(const Page& page) : page_(page) {}

  // The text of `length` cells from (row, column), both from 1, in UTF-8; a cell whose pixels
  // match no glyph reads as '?'.
  std::string text(int row, int column, int length) const;
  // The colour of the cell's glyph pixels (0 for a blank cell).
  int glyph_colour(int row, int column) const;
  // Whether the whole cell is painted as text: glyph pixels in one colour, the rest colour 0.
  bool is_text_cell(int row, int column) const;

 private:
  const Page& page_;
};

}  // namespace kovir::testing
