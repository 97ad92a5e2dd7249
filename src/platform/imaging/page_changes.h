#pragma once
// What a front end needs of a page to show only what changed: where the page was drawn in since
// it last looked, and the input cursor's underline as a mark over the page. The window and the
// browser show the page alike.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/imaging/shown_page.h"
#include "shell/backend.h"
#include "shell/page.h"

namespace kovir {

// The boxes of `page` drawn in since its change count was `since`, one a band of the page's
// change tracking, in `boxes` (cleared first).
inline void drawn_in_since(const Page& page, std::uint64_t since, std::vector<PixelBox>& boxes) {
  boxes.clear();
  for (int band = 0; band < page.change_bands(); ++band) {
    const PixelBox box = page.changed_in_band(band, since);
    if (box.x1 <= box.x2) boxes.push_back(box);
  }
}

// The cursor is an underline in the last two pixel rows of its cell, over the page: the cell's
// colour indices XORed with the text colour, so that it shows on any background (on the yellow
// panel as well as on a blue reply).
inline XorMark cursor_underline(const PageGeometry& g, const InputCursor& cursor) {
  const int x0 = (cursor.column - 1) * g.cell_width_px;
  const int y0 = (cursor.row - 1) * g.cell_height_px;
  return XorMark{
      {x0, y0 + g.cell_height_px - 2, x0 + g.cell_width_px - 1, y0 + g.cell_height_px - 1},
      cursor.colour};
}

}  // namespace kovir
