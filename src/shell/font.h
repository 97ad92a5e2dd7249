#pragma once
// Bitmap glyphs of the PC's character cells: 256 glyphs in code page 437 order, 8 pixels wide.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kovir {

class Font {
 public:
  // Reads an uncompressed PSF1 font (magic 0x36 0x04) of 256 or more glyphs, 8 pixels wide.
  // Throws std::runtime_error when the bytes are not such a font.
  static Font from_psf1(std::span<const std::uint8_t> bytes);

  int height_px() const { return height_px_; }
  // Row `y` (0 at the top) of glyph `code`: bit 7 is the leftmost pixel.
  std::uint8_t row_bits(unsigned char code, int y) const {
    return rows_[static_cast<std::size_t>(code) * height_px_ + y];
  }
  // The height_px() rows of glyph `code`, from the top.
  const std::uint8_t* glyph_rows(unsigned char code) const {
    return rows_.data() + static_cast<std::size_t>(code) * static_cast<std::size_t>(height_px_);
  }

 private:
  int height_px_ = 0;
  std::vector<std::uint8_t> rows_;
};

}  // namespace kovir
