#pragma once
// The page: an indexed framebuffer of one byte a pixel (colours 0 to 15) with its palette, a text
// grid painted cell by cell from the font, and the drawing primitives. Drawing coordinates are
// relative to the drawing region while one is set and clipped to it; text ignores the region.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/font.h"

namespace kovir {

enum class PageMode {
  Large,  // 640 x 350, 25 rows of 80 cells of 8 x 14
  Small,  // 320 x 200, 25 rows of 40 cells of 8 x 8
};

struct PageGeometry {
  int width_px = 640;
  int height_px = 350;
  int rows = 25;
  int columns = 80;
  int cell_width_px = 8;
  int cell_height_px = 14;
};

PageGeometry geometry_of(PageMode mode);

// The 64 display colours: r g b each 0x00, 0x55, 0xAA or 0xFF from the six bits rgbRGB.
std::uint32_t display_colour_rgb(int display_colour);

struct PixelBox {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

class Page {
 public:
  Page(const Font& large_font, const Font& small_font);

  // Switches the page mode: clears the page, restores the default palette and removes the
  // drawing region. Asking for the mode already set changes nothing; returns whether it switched.
  bool set_mode(PageMode mode);
  PageMode mode() const { return mode_; }
  const PageGeometry& geometry() const { return geometry_; }
  int width_px() const { return geometry_.width_px; }
  int height_px() const { return geometry_.height_px; }

  // Gives colour 0 one of the 64 display colours (out-of-range values are taken modulo 64).
  void set_background(int display_colour);
  // The display colour (0 to 63) that palette colour `colour` (0 to 15) now shows.
  int display_colour_of(int colour) const { return palette_[colour & 15]; }
  std::uint32_t rgb_of(int colour) const { return display_colour_rgb(display_colour_of(colour)); }

  // Colour index of a whole-page pixel; 0 outside the page.
  int pixel(int x_px, int y_px) const;

  // Drawing region with its own origin: later coordinates are relative to (x1, y1) and drawing
  // is clipped to the box. A box that is empty or reaches beyond the page is refused (false).
  bool set_region(PixelBox box);
  void remove_region();
  std::optional<PixelBox> region() const { return region_; }

  void point(int x, int y, int colour);
  void line(int x1, int y1, int x2, int y2, int colour);
  void box(int x1, int y1, int x2, int y2, int colour);
  void fill_box(int x1, int y1, int x2, int y2, int colour);
  // Fills the boxes as fill_box fills each, in one go.
  void fill_boxes(std::span<const PixelBox> boxes, int colour);
  // Paints pixel rows y1 to y2 from x on with the rows of `pattern` in turn, again and again:
  // row y1 + k takes pattern[k % size], pixel x + m of it in that row's colour m (a colour above
  // 15 is drawn as 15), clipped to the region. Every pixel it paints is written once.
  using ColourRow = std::span<const std::uint8_t>;
  void paint_rows(int x, int y1, int y2, std::span<const ColourRow> pattern);
  // Paints pixel rows y1 to y2 of `width` pixels from x on, clipped to the region, each row as
  // the caller writes it: for each row y within the region, from the top down,
  // paint_row(y, pixels, from, clear) writes any of `pixels` (the row's pixels within the region,
  // the first of them pixel `from` of its `width`) in colours up to 15; `clear` tells that the
  // pixels are all colour 0 before, so that a row of colour 0 need not be written.
  template <typename PaintRow>
  void paint_rows_with(int x, int y1, int y2, int width, PaintRow paint_row);
  // Oval about (cx, cy): horizontal radius r and vertical radius aspect * r for an aspect up to
  // 1, or vertical radius r and horizontal radius r / aspect above 1.
  static constexpr double kDefaultAspect = 187.0 / 256.0;
  void circle(int cx, int cy, int r, int colour, double aspect = kDefaultAspect);
  // Part of that oval from start to end angle in radians, counter-clockwise as seen on the
  // screen from 3 o'clock (0 to 1.57 is the upper right quarter).
  void arc(int cx, int cy, int r, int colour, double start_rad, double end_rad,
           double aspect = kDefaultAspect);
  // Paints the region connected to (x, y) that is bounded by pixels of colour `border`.
  void fill(int x, int y, int paint, int border);

  // Clears the drawing region while one is set, else the whole page, to colour 0.
  void clear();
  void clear_whole_page();

  // Paints text cell (row, column), both from 1: the glyph in `colour`, the rest in colour 0. A
  // cell that shows the same glyph in the same colour, painted so and untouched since, is left
  // as it is.
  void paint_cell(int row, int column, unsigned char code, int colour);
  // Paints the cells of `codes` (code page 437 bytes) in row `row` from `column` on, as
  // paint_cell paints each; the cells past the last column are left out. The cells that change
  // are written a pixel row at a time across them.
  void paint_cells(int row, int column, std::string_view codes, int colour);
  // Moves the whole page up by one text row; the last row becomes colour 0.
  void scroll_up_one_row();

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Grows whenever a pixel or the palette may have changed: tells a front end to present again.
  std::uint64_t revision() const { return revision_; }
  // Grows at every drawing into the pixels. Where pixels may have changed since change_count()
  // was `since`: in band `band` of kChangeRows pixel rows (from the top; change_bands() of them),
  // the box around the blocks of kChangeColumns columns drawn in since then, or an empty box
  // (x1 > x2) where none was. A front end that showed the page then need look nowhere else.
  static constexpr int kChangeRows = 8;
  static constexpr int kChangeColumns = 64;
  std::uint64_t change_count() const { return change_count_; }
  int change_bands() const { return (geometry_.height_px + kChangeRows - 1) / kChangeRows; }
  PixelBox changed_in_band(int band, std::uint64_t since) const;
  const Font& font() const { return mode_ == PageMode::Large ? large_font_ : small_font_; }

 private:
  void plot(int x, int y, int colour);  // region-relative, clipped
  void put(int x_px, int y_px, int colour) {
    pixels_[static_cast<std::size_t>(y_px) * geometry_.width_px + x_px] =
        static_cast<std::uint8_t>(colour);
  }
  PixelBox clip_box() const;
  // Puts pixels of one colour at drawing-region coordinates, clipped, for the primitives that draw
  // pixel by pixel.
  struct Plotter {
    std::uint8_t* pixels;
    int width_px;
    PixelBox clip;
    int origin_x;
    int origin_y;
    std::uint8_t colour;
    void operator()(long x, long y) const {
      x += origin_x;
      y += origin_y;
      if (x < clip.x1 || x > clip.x2 || y < clip.y1 || y > clip.y2) return;
      pixels[y * width_px + x] = colour;
    }
  };
  Plotter plotter(int colour);
  void ellipse_points(int cx, int cy, int rx, int ry, int colour,
                      const std::optional<std::pair<double, double>>& angles);
  void whole_oval(int cx, int cy, int rx, int ry, const Plotter& plot);
  // The points of the last whole oval drawn, about its centre, and where they lie in the pixels
  // from it: the rings of an animation are ovals of one size drawn again and again.
  struct OvalPoints {
    int rx = -1;
    int ry = -1;
    int width_px = 0;
    int reach_x = 0;  // the farthest point from the centre across and down
    int reach_y = 0;
    std::vector<std::pair<int, int>> points;  // (dy, dx), row by row and left to right
    std::vector<std::ptrdiff_t> offsets;
    std::vector<std::size_t> row_starts;  // where the points of row dy begin, from -reach_y on
  };
  OvalPoints last_oval_;

  const Font& large_font_;
  const Font& small_font_;
  // Each glyph row of each font as eight pixel bytes: 0xFF where the glyph is set, glyph by glyph.
  std::vector<std::uint64_t> large_masks_;
  std::vector<std::uint64_t> small_masks_;
  const std::uint64_t* glyph_masks() const {
    return (mode_ == PageMode::Large ? large_masks_ : small_masks_).data();
  }
  // A bit for each glyph of each font that has no pixel set: a run of them is colour 0 alone.
  using GlyphSet = std::array<std::uint64_t, 4>;
  GlyphSet large_blanks_{};
  GlyphSet small_blanks_{};
  const GlyphSet& blank_glyphs() const {
    return mode_ == PageMode::Large ? large_blanks_ : small_blanks_;
  }
  PageMode mode_ = PageMode::Large;
  PageGeometry geometry_ = geometry_of(PageMode::Large);
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(std::size_t{640} * 350, 0);
  std::array<int, 16> palette_{};
  std::optional<PixelBox> region_;
  std::uint64_t revision_ = 1;
  // A box of whole-page pixels known to be all colour 0 since it was last cleared: clearing it
  // again touches nothing. Any drawing that may reach into it forgets it.
  std::optional<PixelBox> known_clear_;
  // The text cells that show what paint_cell painted in them and nothing has reached into since:
  // a bit a column for each row, and the glyph and colour they show.
  static constexpr int kMaxRows = 25;
  static constexpr int kMaxColumns = 80;
  struct PaintedCell {
    unsigned char code = 0;
    std::uint8_t colour = 0;
  };
  std::array<std::array<std::uint64_t, 2>, kMaxRows> painted_rows_{};
  std::array<PaintedCell, std::size_t{kMaxRows} * kMaxColumns> painted_{};
  void forget_cells(long x1, long y1, long x2, long y2);
  void forget_all_cells() { painted_rows_ = {}; }
  void forget_clear(long x1, long y1, long x2, long y2) {
    if (known_clear_ && x2 >= known_clear_->x1 && x1 <= known_clear_->x2 &&
        y2 >= known_clear_->y1 && y1 <= known_clear_->y2) {
      known_clear_.reset();
    }
  }
  // The change count at each block's last drawing, band by band.
  std::uint64_t change_count_ = 0;
  std::vector<std::uint64_t> drawn_at_ =
      std::vector<std::uint64_t>(std::size_t{(350 + kChangeRows - 1) / kChangeRows} *
                                     ((640 + kChangeColumns - 1) / kChangeColumns),
                                 0);
  int change_blocks() const { return (geometry_.width_px + kChangeColumns - 1) / kChangeColumns; }
  void mark_drawn(long x1, long y1, long x2, long y2);
  void mark_all_drawn() { mark_drawn(0, 0, geometry_.width_px - 1, geometry_.height_px - 1); }
  // Any drawing that may reach the whole-page pixels from (x1, y1) to (x2, y2) tells it here.
  void touch(long x1, long y1, long x2, long y2) {
    forget_clear(x1, y1, x2, y2);
    forget_cells(x1, y1, x2, y2);
    mark_drawn(x1, y1, x2, y2);
  }
};

template <typename PaintRow>
void Page::paint_rows_with(int x, int y1, int y2, int width, PaintRow paint_row) {
  if (y1 > y2) std::swap(y1, y2);
  const long ox = region_ ? region_->x1 : 0;
  const long oy = region_ ? region_->y1 : 0;
  const PixelBox clip = clip_box();
  const long first_x = static_cast<long>(x) + ox;
  const long left = std::max<long>(first_x, clip.x1);
  const long right = std::min<long>(first_x + width - 1, clip.x2);
  const long top = std::max<long>(static_cast<long>(y1) + oy, clip.y1);
  const long bottom = std::min<long>(static_cast<long>(y2) + oy, clip.y2);
  ++revision_;
  if (top > bottom || left > right) return;  // nothing within the region
  const bool clear = known_clear_ && left >= known_clear_->x1 && right <= known_clear_->x2 &&
                     top >= known_clear_->y1 && bottom <= known_clear_->y2;
  touch(left, top, right, bottom);
  const auto count = static_cast<std::size_t>(right - left + 1);
  const auto from = static_cast<int>(left - first_x);
  std::uint8_t* at = pixels_.data() + top * geometry_.width_px + left;
  for (long y = top; y <= bottom; ++y, at += geometry_.width_px) {
    paint_row(static_cast<int>(y - oy), std::span<std::uint8_t>(at, count), from, clear);
  }
}

}  // namespace kovir
