#include "platform/web/page_canvas.h"

#include <algorithm>
#include <cstring>

namespace kovir {

namespace {
// The canvas's bytes are R G B A: as a little-endian word, A B G R.
std::uint32_t canvas_value(std::uint32_t rgb) {
  return 0xFF000000U | ((rgb & 0xFFU) << 16) | (rgb & 0xFF00U) | ((rgb >> 16) & 0xFFU);
}

// The cursor is an underline in the last two pixel rows of its cell, over the page: the cell's
// colour numbers XORed with the text colour, so that it shows on any background.
void draw_cursor(std::vector<std::uint8_t>& shown, const Page& page, const InputCursor& cursor) {
  const PageGeometry& g = page.geometry();
  const int w = page.width_px();
  const int h = page.height_px();
  const int x0 = (cursor.column - 1) * g.cell_width_px;
  const int y0 = (cursor.row - 1) * g.cell_height_px;
  for (int y = std::max(0, y0 + g.cell_height_px - 2); y < std::min(h, y0 + g.cell_height_px);
       ++y) {
    for (int x = std::max(0, x0); x < std::min(w, x0 + g.cell_width_px); ++x) {
      auto& pixel = shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                          static_cast<std::size_t>(x)];
      pixel = static_cast<std::uint8_t>((pixel ^ cursor.colour) & 15);
    }
  }
}

// The boxes of page pixels (inclusive) where `now` differs from `before`: for each band of text
// cells, the runs of cells that changed. An animation changes a little of the page at each
// frame, a ring's outline across much of it: only those cells are scaled and drawn again.
std::vector<PixelBox> changed_boxes(const std::vector<std::uint8_t>& now,
                                    const std::vector<std::uint8_t>& before,
                                    const PageGeometry& g) {
  std::vector<PixelBox> boxes;
  const auto w = static_cast<std::size_t>(g.width_px);
  const auto cell_w = static_cast<std::size_t>(g.cell_width_px);
  std::vector<bool> changed(static_cast<std::size_t>(g.columns));
  for (int band = 0; band * g.cell_height_px < g.height_px; ++band) {
    const int y0 = band * g.cell_height_px;
    const int y1 = std::min(g.height_px, y0 + g.cell_height_px) - 1;
    std::fill(changed.begin(), changed.end(), false);
    bool any = false;
    for (int y = y0; y <= y1; ++y) {
      const std::uint8_t* a = now.data() + static_cast<std::size_t>(y) * w;
      const std::uint8_t* b = before.data() + static_cast<std::size_t>(y) * w;
      if (std::memcmp(a, b, w) == 0) continue;
      for (std::size_t c = 0; c < changed.size(); ++c) {
        if (!changed[c] && std::memcmp(a + c * cell_w, b + c * cell_w, cell_w) != 0) {
          changed[c] = true;
          any = true;
        }
      }
    }
    if (!any) continue;
    for (std::size_t c = 0; c < changed.size(); ++c) {
      if (!changed[c]) continue;
      std::size_t last = c;
      while (last + 1 < changed.size() && changed[last + 1]) ++last;
      boxes.push_back(
          {static_cast<int>(c * cell_w), y0, static_cast<int>((last + 1) * cell_w) - 1, y1});
      c = last;
    }
  }
  return boxes;
}

// The cursor's cell, its pixels as the page has them again (without a cursor), in `shown`.
PixelBox restore_cell(std::vector<std::uint8_t>& shown, const Page& page,
                      const InputCursor& cursor) {
  const PageGeometry& g = page.geometry();
  const int x1 = std::clamp((cursor.column - 1) * g.cell_width_px, 0, g.width_px - 1);
  const int y1 = std::clamp((cursor.row - 1) * g.cell_height_px, 0, g.height_px - 1);
  const int x2 = std::min(g.width_px, x1 + g.cell_width_px) - 1;
  const int y2 = std::min(g.height_px, y1 + g.cell_height_px) - 1;
  for (int y = y1; y <= y2; ++y) {
    const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width_px) +
                    static_cast<std::size_t>(x1);
    std::copy_n(page.pixels().begin() + static_cast<std::ptrdiff_t>(at), x2 - x1 + 1,
                shown.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return {x1, y1, x2, y2};
}

bool same_cursor(const std::optional<InputCursor>& a, const std::optional<InputCursor>& b) {
  if (!a || !b) return !a && !b;
  return a->row == b->row && a->column == b->column && a->colour == b->colour;
}
}  // namespace

std::vector<std::uint8_t> page_rgba(const Page& page) {
  std::array<std::uint32_t, 16> rgb{};
  for (int c = 0; c < 16; ++c) rgb[static_cast<std::size_t>(c)] = page.rgb_of(c);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(page.pixels().size() * 4);
  for (const std::uint8_t colour : page.pixels()) {
    const std::uint32_t value = rgb[colour & 15U];
    rgba.push_back(static_cast<std::uint8_t>(value >> 16));
    rgba.push_back(static_cast<std::uint8_t>(value >> 8));
    rgba.push_back(static_cast<std::uint8_t>(value));
    rgba.push_back(0xFF);
  }
  return rgba;
}

void PageCanvas::present(const Page& page, const std::optional<InputCursor>& lit_cursor) {
  const int w = page.width_px();
  const int h = page.height_px();
  const browser::CanvasSize size = browser::canvas_size();
  if (size.width_px < 1 || size.height_px < 1) return;  // no room for the canvas at all
  bool whole = false;
  if (!scaler_ || size != size_ || w != page_width_px_ || h != page_height_px_) {
    size_ = size;
    page_width_px_ = w;
    page_height_px_ = h;
    scaler_.emplace(w, h, size.width_px, size.height_px);
    pixels_.assign(
        static_cast<std::size_t>(size.width_px) * static_cast<std::size_t>(size.height_px), 0);
    whole = true;
  }
  std::array<std::uint32_t, 16> rgb{};
  for (int c = 0; c < 16; ++c) rgb[static_cast<std::size_t>(c)] = page.rgb_of(c);
  const bool page_as_shown = !whole && page.revision() == presented_revision_ &&
                             rgb == presented_rgb_ && presented_.size() == page.pixels().size();
  // A wait wakes often (the cursor's blinks, keys the program ignores): nothing is looked at
  // again while neither the page nor the cursor has changed.
  if (page_as_shown && same_cursor(lit_cursor, presented_cursor_)) return;
  std::vector<PixelBox> boxes;
  if (page_as_shown) {
    // Only the cursor blinked or moved: its cells alone are drawn again.
    for (const std::optional<InputCursor>& cursor : {presented_cursor_, lit_cursor}) {
      if (!cursor) continue;
      const PixelBox cell = restore_cell(presented_, page, *cursor);
      if (boxes.empty() || boxes[0].x1 != cell.x1 || boxes[0].y1 != cell.y1) boxes.push_back(cell);
    }
    if (lit_cursor) draw_cursor(presented_, page, *lit_cursor);
  } else {
    shown_ = page.pixels();
    if (lit_cursor) draw_cursor(shown_, page, *lit_cursor);
    whole = whole || rgb != presented_rgb_ || presented_.size() != shown_.size();
    boxes = whole ? std::vector<PixelBox>{{0, 0, w - 1, h - 1}}
                  : changed_boxes(shown_, presented_, page.geometry());
    presented_.swap(shown_);
  }
  presented_revision_ = page.revision();
  presented_cursor_ = lit_cursor;
  presented_rgb_ = rgb;
  std::array<std::uint32_t, 16> values{};
  for (std::size_t c = 0; c < 16; ++c) values[c] = canvas_value(rgb[c]);
  for (const PixelBox& box : boxes) {
    const ScreenRect rect = scaler_->screen_rect_of(box.x1, box.y1, box.x2, box.y2);
    std::uint32_t* origin =
        pixels_.data() + static_cast<std::ptrdiff_t>(rect.y) * size.width_px + rect.x;
    scaler_->scale(presented_.data(), values, rect, origin, size.width_px);
    browser::show_pixels(pixels_.data(), size, rect);
  }
  if (!drawn_once_) {
    drawn_once_ = true;
    browser::first_drawn();
  }
}

}  // namespace kovir
