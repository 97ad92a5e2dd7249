// kovir-site-icons: the desktop's icon for the browser's site, written into FOLDER as icon.svg
// and as icon-N.rgb for each size N given (N x N pixels, 3 bytes a pixel, row by row), which the
// site's maker packs as PNGs. Built for node (the building machine's files are its files).
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/book/title_icon_svg.h"
#include "app/program/title_icon.h"

namespace {

void write_bytes(const std::string& path, const char* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes, static_cast<std::streamsize>(size));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: kovir-site-icons FOLDER [SIZE...]\n", stderr);
    return 2;
  }
  try {
    const std::string folder = argv[1];
    const std::string svg = kovir::title_icon_svg();
    write_bytes(folder + "/icon.svg", svg.data(), svg.size());
    for (int i = 2; i < argc; ++i) {
      const int size = std::stoi(argv[i]);
      const kovir::RgbImage icon = kovir::title_icon(size);
      write_bytes(folder + "/icon-" + std::to_string(size) + ".rgb",
                  reinterpret_cast<const char*>(icon.rgb.data()), icon.rgb.size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovir-site-icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
