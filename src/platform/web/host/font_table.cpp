// kovir-font-table OUTPUT.cpp: the two console fonts, as the desktop program makes them from
// console-data's files, written as the PSF1 bytes of a C++ source. The browser's build has no
// zlib and no console-data: it takes its glyphs from that source.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/files/console_fonts.h"

namespace {

std::vector<unsigned char> psf1_bytes(const kovir::Font& font) {
  std::vector<unsigned char> bytes = {0x36, 0x04, 0, static_cast<unsigned char>(font.height_px())};
  for (int code = 0; code < 256; ++code) {
    for (int y = 0; y < font.height_px(); ++y) {
      bytes.push_back(font.row_bits(static_cast<unsigned char>(code), y));
    }
  }
  return bytes;
}

std::string array_text(const char* name, const std::vector<unsigned char>& bytes) {
  std::string text = "extern const std::array<std::uint8_t, " + std::to_string(bytes.size()) +
                     "> " + name + ";\nconst std::array<std::uint8_t, " +
                     std::to_string(bytes.size()) + "> " + name + " = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += (i % 16 == 0 ? "\n    " : " ") + std::to_string(bytes[i]) + ",";
  }
  return text + "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: kovir-font-table OUTPUT.cpp\n", stderr);
    return 2;
  }
  try {
    const std::string text =
        "// Made by kovir-font-table from console-data's fonts; not to be edited.\n"
        "#include <array>\n#include <cstdint>\n\nnamespace kovir {\n\n" +
        array_text("kLargeConsoleFontPsf1", psf1_bytes(kovir::large_console_font())) + "\n" +
        array_text("kSmallConsoleFontPsf1", psf1_bytes(kovir::small_console_font())) +
        "\n}  // namespace kovir\n";
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0) {
      std::fprintf(stderr, "kovir-font-table: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovir-font-table: %s\n", e.what());
    return 1;
  }
  return 0;
}
