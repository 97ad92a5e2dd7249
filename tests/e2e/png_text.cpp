// Reads text off a page snapshot (kovir-N.png): png_text FILE BACKGROUND_RRGGBB ROW COLUMN LENGTH
// prints the cells' text. A pixel of any colour but the background counts as a glyph pixel.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/files/console_fonts.h"
#include "platform/files/png_file.h"
#include "support/screen_reader.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: png_text FILE BACKGROUND_RRGGBB ROW COLUMN LENGTH\n");
    return 2;
  }
  try {
    const kovir::RgbImage image = kovir::read_png(argv[1]);
    const unsigned long background = std::strtoul(argv[2], nullptr, 16);
    kovir::Page page(kovir::large_console_font(), kovir::small_console_font());
    page.set_mode(image.width == 320 ? kovir::PageMode::Small : kovir::PageMode::Large);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const auto* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
        const unsigned long rgb = (p[0] << 16) | (p[1] << 8) | p[2];
        if (rgb != background) page.point(x, y, 15);
      }
    }
    const kovir::testing::ScreenReader reader(page);
    std::printf("%s\n",
                reader.text(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "png_text: %s\n", e.what());
    return 1;
  }
}
