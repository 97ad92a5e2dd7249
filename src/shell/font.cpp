/*
 * Checks the header and length of a PSF1 font, then copies its first 256 glyphs into a new Font,
 * one byte a row.
 */
#include "shell/font.h"

#include <stdexcept>

namespace kovir {

Font Font::from_psf1(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHeaderSize = 4;
  if (bytes.size() < kHeaderSize || bytes[0] != 0x36 || bytes[1] != 0x04) {
    throw std::runtime_error("not a PSF1 font");
  }
  const int height = bytes[3];
  if (height < 1 || height > 32) throw std::runtime_error("PSF1 font with a bad glyph height");
  // A height of 14 needs 4 + 3584 = 3588 bytes; any bytes after them are ignored.
  const std::size_t needed = kHeaderSize + 256U * static_cast<std::size_t>(height);
  if (bytes.size() < needed) throw std::runtime_error("PSF1 font is cut short");
  Font font;
  font.height_px_ = height;
  font.rows_.assign(bytes.begin() + kHeaderSize, bytes.begin() + static_cast<long>(needed));
  return font;
}

}  // namespace kovir
