#include "platform/web/page_canvas.h"

#include "platform/imaging/page_changes.h"

namespace kovir {

namespace {
// The canvas's bytes are R G B A: as a little-endian word, A B G R.
std::uint32_t canvas_value(std::uint32_t rgb) {
  return 0xFF000000U | ((rgb & 0xFFU) << 16) | (rgb & 0xFF00U) | ((rgb >> 16) & 0xFFU);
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
  whole = whole || rgb != shown_rgb_;
  // A wait wakes often (the cursor's blinks, keys the program ignores): nothing is looked at
  // again while neither the page nor the cursor has changed.
  if (!whole && page.change_count() == shown_changes_ && same_cursor(lit_cursor, shown_cursor_))
    return;
  if (whole) shown_.forget();
  std::optional<XorMark> underline;
  if (lit_cursor) underline = cursor_underline(page.geometry(), *lit_cursor);
  drawn_in_since(page, shown_changes_, drawn_in_);
  const std::vector<PixelBox>& changed = shown_.take(page.pixels(), w, h, underline, drawn_in_);
  shown_changes_ = page.change_count();
  shown_cursor_ = lit_cursor;
  shown_rgb_ = rgb;
  std::array<std::uint32_t, 16> values{};
  for (std::size_t c = 0; c < 16; ++c) values[c] = canvas_value(rgb[c]);
  for (std::size_t k = 0; k < changed.size(); ++k) {
    const PixelBox& box = changed[k];
    const ScreenRect rect = scaler_->screen_rect_of(box.x1, box.y1, box.x2, box.y2);
    if (whole) {
      std::uint32_t* origin =
          pixels_.data() + static_cast<std::ptrdiff_t>(rect.y) * size.width_px + rect.x;
      scaler_->scale(shown_.pixels(), values, rect, origin, size.width_px, scaling_);
    } else {
      // The canvas's pixels show the page as it was: only what the changed pixels take part in
      // is scaled again.
      scaler_->scale_runs(shown_.pixels(), values, shown_.runs_of(k), pixels_.data(), size.width_px,
                          scaling_);
    }
    browser::show_pixels(pixels_.data(), size, rect);
  }
  if (!drawn_once_) {
    drawn_once_ = true;
    browser::first_drawn();
  }
}

}  // namespace kovir
