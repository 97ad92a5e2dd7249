/*
 * Copies a box of colour indices out of a page, scales it with SharpScaler to packed 32-bit pixels
 * and splits those into the three bytes a pixel of an RgbImage.
 */
#include "platform/imaging/window_icon.h"

#include <array>

#include "platform/imaging/sharp_scaling.h"

namespace kovir {

RgbImage icon_from_page(const Page& page, PixelBox square, int size_px) {
  // Both corners belong to the box: x1 = 8 and x2 = 39 give 32 columns.
  const int w = square.x2 - square.x1 + 1;
  const int h = square.y2 - square.y1 + 1;
  std::vector<std::uint8_t> cut;
  cut.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = square.y1; y <= square.y2; ++y) {
    for (int x = square.x1; x <= square.x2; ++x)
      cut.push_back(static_cast<std::uint8_t>(page.pixel(x, y)));
  }
  std::array<std::uint32_t, 16> colours{};
  for (int c = 0; c < 16; ++c) colours[static_cast<std::size_t>(c)] = page.rgb_of(c);
  SharpScaler scaler(w, h, size_px, size_px);
  std::vector<std::uint32_t> xrgb(static_cast<std::size_t>(size_px) *
                                  static_cast<std::size_t>(size_px));
  // The pitch equals the width, so xrgb has no gaps between rows and the loop below can read it
  // straight through.
  scaler.scale(cut.data(), colours, {0, 0, size_px, size_px}, xrgb.data(), size_px);
  RgbImage icon;
  icon.width = size_px;
  icon.height = size_px;
  icon.rgb.reserve(xrgb.size() * 3);
  for (const std::uint32_t rgb : xrgb) {
    // Each cast keeps the low byte of the shifted value: 0x00AA5500 gives AA, 55, 00.
    icon.rgb.push_back(static_cast<std::uint8_t>(rgb >> 16));
    icon.rgb.push_back(static_cast<std::uint8_t>(rgb >> 8));
    icon.rgb.push_back(static_cast<std::uint8_t>(rgb));
  }
  return icon;
}

}  // namespace kovir
