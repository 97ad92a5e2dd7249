// The console fonts of the browser's build: the glyphs that kovir-font-table wrote when the
// program was built, in place of console-data's files read at run time.
#include <array>
#include <cstdint>

#include "platform/files/console_fonts.h"

namespace kovir {

extern const std::array<std::uint8_t, 4 + 256 * 14> kLargeConsoleFontPsf1;
extern const std::array<std::uint8_t, 4 + 256 * 8> kSmallConsoleFontPsf1;

const Font& large_console_font() {
  static const Font font = Font::from_psf1(kLargeConsoleFontPsf1);
  return font;
}

const Font& small_console_font() {
  static const Font font = Font::from_psf1(kSmallConsoleFontPsf1);
  return font;
}

}  // namespace kovir
