// kovir-sharp-copy: scales a page's PNG (as kovir-replay --screenshot writes it) to another size
// the way the window shows the page: scaled sharp, so a 640 x 350 or 320 x 200 page stands at 4:3
// as on the screen. The documents show their screenshots through it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/png_file.h"
#include "platform/imaging/sharp_scaling.h"

namespace {

// A page as the scaler takes it: one colour number a pixel and the colours they stand for.
struct IndexedImage {
  std::vector<std::uint8_t> pixels;
  std::array<std::uint32_t, 16> colours{};
};

IndexedImage index_colours(const kovir::RgbImage& image) {
  IndexedImage indexed;
  indexed.pixels.reserve(image.rgb.size() / 3);
  int used = 0;
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    const std::uint32_t rgb = (std::uint32_t{image.rgb[i]} << 16) |
                              (std::uint32_t{image.rgb[i + 1]} << 8) | image.rgb[i + 2];
    int index = 0;
    while (index < used && indexed.colours[static_cast<std::size_t>(index)] != rgb) ++index;
    if (index == used) {
      if (used == 16) throw std::runtime_error("the picture has more than 16 colours: no page");
      indexed.colours[static_cast<std::size_t>(used++)] = rgb;
    }
    indexed.pixels.push_back(static_cast<std::uint8_t>(index));
  }
  return indexed;
}

kovir::RgbImage sharp_copy(const kovir::RgbImage& page, int width, int height) {
  const IndexedImage indexed = index_colours(page);
  const kovir::SharpScaler scaler(page.width, page.height, width, height);
  std::vector<std::uint32_t> xrgb(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
  scaler.scale(indexed.pixels.data(), indexed.colours, {0, 0, width, height}, xrgb.data(), width);
  kovir::RgbImage copy;
  copy.width = width;
  copy.height = height;
  copy.rgb.reserve(xrgb.size() * 3);
  for (const std::uint32_t pixel : xrgb) {
    copy.rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
    copy.rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
    copy.rgb.push_back(static_cast<std::uint8_t>(pixel));
  }
  return copy;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  char end = 0;
  if (argc != 4 || std::sscanf(argv[2], "%dx%d%c", &width, &height, &end) != 2 || width < 1 ||
      height < 1 || width > 8192 || height > 8192) {
    std::fputs("Usage: kovir-sharp-copy PAGE.png WIDTHxHEIGHT COPY.png\n", stderr);
    return 2;
  }
  try {
    kovir::write_png(argv[3], sharp_copy(kovir::read_png(argv[1]), width, height));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovir-sharp-copy: %s\n", e.what());
    return 1;
  }
  return 0;
}
