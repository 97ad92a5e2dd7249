#pragma once
// The PC-look console fonts of Debian's console-data package: 8x14 for the 640 x 350 page and
// 8x8 for the 320 x 200 page, read once from their gzip-packed PSF1 files.

#include <string>

#include "shell/font.h"

namespace kovir {

inline constexpr const char* kLargeFontPath = "/usr/share/consolefonts/alt-8x14.psf.gz";
inline constexpr const char* kSmallFontPath = "/usr/share/consolefonts/gr8x8.psf.gz";

// Throws std::runtime_error, naming the file and the package, when a font cannot be read.
Font read_console_font(const std::string& path);
const Font& large_console_font();
const Font& small_console_font();

}  // namespace kovir
