// kovir-icon-theme: writes the program's icon into a folder laid out as the hicolor icon theme,
// as PNGs of the sizes desktops look for and as a scalable SVG (used by the build).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/book/title_icon_svg.h"
#include "app/program/title_icon.h"
#include "platform/files/png_file.h"

namespace {

constexpr int kIconSizesPx[] = {16, 32, 48, 64, 128, 256};

void write_icon_theme(const std::filesystem::path& folder) {
  for (const int size : kIconSizesPx) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path apps = folder / name / "apps";
    std::filesystem::create_directories(apps);
    kovir::write_png((apps / "kovir.png").string(), kovir::title_icon(size));
  }
  const std::filesystem::path scalable = folder / "scalable" / "apps";
  std::filesystem::create_directories(scalable);
  kovir::write_file_whole((scalable / "kovir.svg").string(), kovir::title_icon_svg());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: kovir-icon-theme FOLDER\n", stderr);
    return 2;
  }
  try {
    write_icon_theme(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovir-icon-theme: %s\n", e.what());
    return 1;
  }
  return 0;
}
