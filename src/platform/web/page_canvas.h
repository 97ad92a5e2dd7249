#pragma once
// The page as the browser's canvas shows it: at 4:3, scaled sharply to the canvas's size (the
// window's scaler), with the blinking cursor of line input over it. As in the window, only the
// pixels that changed since the last showing are scaled and handed to the canvas again.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/imaging/sharp_scaling.h"
#include "platform/imaging/shown_page.h"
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
  ShownPage shown_;                  // what the canvas shows, in page pixels
  std::uint64_t shown_changes_ = 0;  // the page's change count when `shown_` took it
  std::vector<PixelBox> drawn_in_;
  std::optional<InputCursor> shown_cursor_;
  std::array<std::uint32_t, 16> shown_rgb_{};
  browser::CanvasSize size_;
  int page_width_px_ = 0;
  int page_height_px_ = 0;
  std::optional<SharpScaler> scaler_;
  SharpScaler::Workspace scaling_;
  std::vector<std::uint32_t> pixels_;  // the canvas's pixels
  bool drawn_once_ = false;
};

}  // namespace kovir
