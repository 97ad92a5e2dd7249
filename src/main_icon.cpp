// kovir-icon: writes the window's icon as a PNG for the desktop's icon theme (used by the build).
#include <cstdio>
#include <exception>

#include "app/program/title_icon.h"
#include "platform/files/png_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: kovir-icon FILE.png\n", stderr);
    return 2;
  }
  try {
    kovir::write_png(argv[1], kovir::title_icon(64));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovir-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
