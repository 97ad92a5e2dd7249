#pragma once
// "Sharp" scaling of an indexed page to any size of screen: every page pixel covers the same
// number of screen pixels within one, and a screen pixel that a page pixel's edge crosses mixes
// the two page pixels by how much of it each covers. So strokes keep one width across the page
// and nothing blurs: a mixed colour stands only on the edge between two neighbouring pixels.
// No SDL in here: the window and the F12 copy use the same code.

#include <array>
#include <cstdint>
#include <vector>

namespace kovir {

// Where one screen pixel takes its colour along one axis: page pixel `first`, mixed with the
// next one by `next_weight` in 256ths (0 when the pixel lies wholly inside `first`).
struct SharpTap {
  int first = 0;
  int next_weight = 0;
};

// The window's size at its opening on a desktop whose usable area is this large. The scaling
// makes any size crisp, so the window takes most of the desktop: the largest 4:3 size within
// 90 % of the usable area, or a whole multiple of 640 x 480 within 5 % of that (it looks the
// same and its pixels are all alike); 640 x 480 at the least.
struct WindowSize {
  int width = 0;
  int height = 0;
};
WindowSize opening_size(int usable_width, int usable_height);

// The taps of every screen pixel when `page_px` page pixels fill `screen_px` screen pixels.
std::vector<SharpTap> sharp_taps(int page_px, int screen_px);

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A page of `page_width` x `page_height` colour indices (0 to 15) scaled to `screen_width` x
// `screen_height`. The 32-bit colours are in the target's own format with 8 bits a channel, so
// that mixing works byte by byte whatever the channel order.
class SharpScaler {
 public:
  SharpScaler(int page_width, int page_height, int screen_width, int screen_height);

  int screen_width() const { return static_cast<int>(columns_.size()); }
  int screen_height() const { return static_cast<int>(rows_.size()); }

  // The screen pixels that page pixels x0..x1, y0..y1 (inclusive) take part in.
  ScreenRect screen_rect_of(int x0, int y0, int x1, int y1) const;

  // Writes the screen pixels of `rect` (in screen coordinates) to `out`, whose first pixel is
  // the rect's top left one and whose rows are `pitch_px` pixels apart. A rect of many pixels is
  // cut into bands of rows drawn side by side on up to `threads` threads: the first write to a
  // window's fresh memory costs a page fault every 4 KiB, which spreads over the cores. The
  // pixels are the same however many threads draw them.
  void scale(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
             ScreenRect rect, std::uint32_t* out, int pitch_px, int threads = 1) const;

  // Below this many screen pixels a rect is drawn on the calling thread alone.
  static constexpr int kPixelsWorthAThread = 160 * 1024;

 private:
  void scale_band(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
                  ScreenRect rect, std::uint32_t* out, int pitch_px) const;
  void scale_page_row(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
                      int page_row, ScreenRect rect, std::vector<std::uint32_t>& out) const;

  int page_width_;
  int page_height_;
  std::vector<SharpTap> columns_;
  std::vector<SharpTap> rows_;
};

// Mixes two colours of 8-bit channels, `weight_b` in 256ths of b.
inline std::uint32_t mix_colours(std::uint32_t a, std::uint32_t b, int weight_b) {
  if (weight_b == 0 || a == b) return a;
  const auto wb = static_cast<std::uint32_t>(weight_b);
  const std::uint32_t wa = 256 - wb;
  const std::uint32_t even = (((a & 0x00FF00FFU) * wa + (b & 0x00FF00FFU) * wb) >> 8) & 0x00FF00FFU;
  const std::uint32_t odd =
      ((((a >> 8) & 0x00FF00FFU) * wa + ((b >> 8) & 0x00FF00FFU) * wb) >> 8) & 0x00FF00FFU;
  return even | (odd << 8);
}

}  // namespace kovir
