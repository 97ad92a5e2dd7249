#pragma once
// The page as the browser's canvas shows it: at 4:3, scaled sharply to the canvas's size (the
// window's scaler), with the blinking cursor of line input over it. Only the rows and columns
// that changed since the last showing are scaled and drawn again.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/imaging/sharp_scaling.h"
#include "platform/web/browser.h"
#include "shell/backend.h"
#include "shell/page.h"

namespace kovir {

// The page at its own size in display colours, 4 bytes a pixel (R G B A): as a PNG shows it.
std::vector<std::uint8_t> page_rgba(const Page& page);

class PageCanvas {
 public:
  // Shows `page`, with the cursor's underline when `lit_cursor` is set, wherever it differs from
  // what the canvas shows, or all of it when the canvas's size changed.
  void present(const Page& page, const std::optional<InputCursor>& lit_cursor);

 private:
  std::vector<std::uint8_t> shown_;      // page pixels with the cursor over them
  std::vector<std::uint8_t> presented_;  // what the canvas shows, in page pixels
  std::array<std::uint32_t, 16> presented_rgb_{};
  std::uint64_t presented_revision_ = 0;  // the page's revision that the canvas shows
  std::optional<InputCursor> presented_cursor_;
  browser::CanvasSize size_;
  int page_width_px_ = 0;
  int page_height_px_ = 0;
  std::optional<SharpScaler> scaler_;
  std::vector<std::uint32_t> pixels_;  // the canvas's pixels
  bool drawn_once_ = false;
};

}  // namespace kovir
