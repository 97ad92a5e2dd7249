// kovir-icon: writes the window's icon as a PNG for the desktop's icon theme (used by the build).
#include <cstdio>
#include <exception>

#include "info/title_screen.h"
#include "platform/console_fonts.h"
#include "platform/png_file.h"
#include "platform/window_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: kovir-icon FILE.png\n", stderr);
    return 2;
  }
  try {
    kovir::Page page(kovir::large_console_font(), kovir::small_console_font());
    page.fill_box(0, 0, page.width_px() - 1, page.height_px() - 1, 11);
    kovir::draw_block_letters(page);
    kovir::write_png(argv[1], kovir::icon_from_page(page, kovir::kLetterKSquare, 64));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovir-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
