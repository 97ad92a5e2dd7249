/*
 * Unpacks a gzip-packed PSF1 font into memory and has Font::from_psf1 build the glyphs; each
 * accessor loads its font on first use and keeps it.
 */
#include "platform/console_fonts.h"

#include <zlib.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kovir {

Font read_console_font(const std::string& path) {
  const std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(path.c_str(), "rb"), &gzclose);
  const std::string problem =
      "cannot read the console font " + path + " (it comes with Debian's console-data package)";
  if (!file) throw std::runtime_error(problem);
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[4096];
  int got = 0;
  while ((got = gzread(file.get(), chunk, sizeof chunk)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    // The limit of 1 MiB is on the unpacked bytes, so a small file cannot fill the memory.
    if (bytes.size() > (1U << 20)) throw std::runtime_error(problem);
  }
  if (got < 0) throw std::runtime_error(problem);
  try {
    return Font::from_psf1(bytes);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(problem + ": " + e.what());
  }
}

// If loading throws, the static stays unset and the next call tries again.
const Font& large_console_font() {
  static const Font font = read_console_font(kLargeFontPath);
  return font;
}

const Font& small_console_font() {
  static const Font font = read_console_font(kSmallFontPath);
  return font;
}

}  // namespace kovir
