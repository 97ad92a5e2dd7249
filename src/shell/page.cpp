/*
 * Draws shapes and text into a framebuffer of one byte a pixel and keeps three records in step
 * with it: the box known to be colour 0, the text cells whose glyph still stands, and the change
 * count at each block's last drawing. A shape is moved by the region's origin and clipped, the
 * area it may reach is reported through touch, and its bytes are written. Text works on whole
 * cells instead, skips those that already show what is asked, and updates the same records itself.
 * The revision counter tells a front end that something may differ, and the block counts tell it
 * where. Pixels written without the records being told would leave stale text cells, a wrongly
 * skipped clear or an area never presented again.
 */
#include "shell/page.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>

namespace kovir {

namespace {
// Indexed by page colour, each entry a display colour from 0 to 63. Entry 6 is 20, not 6: bits 2
// and 4 give 0xAA5500 in display_colour_rgb, where 6 would give 0xAAAA00.
constexpr std::array<int, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                 56, 57, 58, 59, 60, 61, 62, 63};

// Clamps where set_background wraps: 16 becomes 15 and -3 becomes 0, so a byte stored in the
// pixels is always a valid palette index.
int drawable(int colour) {
  return std::clamp(colour, 0, 15);
}

// For each row of eight glyph bits (the leftmost pixel in the highest bit): 0xFF in the bytes
// of the pixels that are set, in memory order.
constexpr std::array<std::uint64_t, 256> glyph_row_masks() {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned x = 0; x < 8; ++x) {
      // The masks are later copied to the pixels as raw bytes, so the leftmost pixel must land at
      // the lowest address. For bits 0x80 that is the lowest byte of the number on a little-endian
      // machine and the highest on a big-endian one.
      const unsigned byte = std::endian::native == std::endian::little ? x : 7 - x;
      if ((bits & (0x80U >> x)) != 0) masks[bits] |= 0xFFULL << (8 * byte);
    }
  }
  return masks;
}
constexpr std::array<std::uint64_t, 256> kGlyphRowMasks = glyph_row_masks();

// Copies sixteen colours, each at most 15, through a chunk that nothing else points into, so that
// the compiler clamps them in one vector instruction.
void clamped_copy_16(std::uint8_t* to, const std::uint8_t* from) {
  constexpr std::uint8_t kTop = 15;
  std::array<std::uint8_t, 16> chunk{};
  std::memcpy(chunk.data(), from, chunk.size());
  for (auto& c : chunk) c = std::min(c, kTop);
  std::memcpy(to, chunk.data(), chunk.size());
}

// Copies colours, each at most 15, to pixels that they do not overlap.
void clamped_copy(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  // The overlapping tail below reaches back sixteen colours from the end, so shorter runs have to
  // go one at a time.
  if (count < 16) {
    for (std::size_t k = 0; k < count; ++k) to[k] = std::min(from[k], std::uint8_t{15});
    return;
  }
  // With count 40 the loop copies 0 to 15 and 16 to 31, then the tail copies 24 to 39, writing 24
  // to 31 twice with the same values.
  for (std::size_t k = 0; k + 16 <= count; k += 16) clamped_copy_16(to + k, from + k);
  // The last sixteen, overlapping the ones before: the same colours again.
  clamped_copy_16(to + count - 16, from + count - 16);
}

// fmod keeps the sign of its argument, so a negative remainder is lifted by one turn: a quarter
// turn backwards becomes three quarters of a turn.
double normal_angle(double angle) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  angle = std::fmod(angle, kTurn);
  return angle < 0 ? angle + kTurn : angle;
}
}  // namespace

// Rows and columns times the cell size give exactly the page: 25 * 14 = 350 and 80 * 8 = 640. A
// mode with more than kMaxRows rows or kMaxColumns columns would overrun the arrays that remember
// painted cells.
PageGeometry geometry_of(PageMode mode) {
  if (mode == PageMode::Small) return {320, 200, 25, 40, 8, 8};
  return {640, 350, 25, 80, 8, 14};
}

std::uint32_t display_colour_rgb(int display_colour) {
  // The remainder of a negative number is negative, so 64 is added before the second modulo: -1
  // becomes 63.
  const int c = ((display_colour % 64) + 64) % 64;
  // The high bit adds 0xAA and the low bit 0x55, which together make 0xFF. Bits 2, 1 and 0 are the
  // strong halves of red, green and blue, bits 5, 4 and 3 the weak ones.
  const auto level = [c](int high_bit, int low_bit) {
    return static_cast<std::uint32_t>(((c >> high_bit) & 1) * 0xAA + ((c >> low_bit) & 1) * 0x55);
  };
  return (level(2, 5) << 16) | (level(1, 4) << 8) | level(0, 3);
}

namespace {
// The rows of one glyph lie together, at code * rows + y: in a font 14 rows high, code 65 takes
// entries 910 to 923. paint_cells computes the same position, so the two must change together.
std::vector<std::uint64_t> masks_of(const Font& font) {
  const auto rows = static_cast<std::size_t>(font.height_px());
  std::vector<std::uint64_t> masks(256 * rows);
  for (unsigned code = 0; code < 256; ++code) {
    const std::uint8_t* glyph = font.glyph_rows(static_cast<unsigned char>(code));
    for (std::size_t y = 0; y < rows; ++y) masks[code * rows + y] = kGlyphRowMasks[glyph[y]];
  }
  return masks;
}

// Code n is bit n % 64 of word n / 64, so code 200 is bit 8 of word 3. paint_cells tests the bits
// the same way.
std::array<std::uint64_t, 4> blanks_of(const Font& font) {
  std::array<std::uint64_t, 4> blanks{};
  const auto rows = static_cast<std::size_t>(font.height_px());
  for (unsigned code = 0; code < 256; ++code) {
    const std::uint8_t* glyph = font.glyph_rows(static_cast<unsigned char>(code));
    if (std::all_of(glyph, glyph + rows, [](std::uint8_t bits) { return bits == 0; })) {
      blanks[code / 64] |= 1ULL << (code % 64);
    }
  }
  return blanks;
}

// Paints the glyph rows of `cells` cells side by side from `at` on, a cell at a time down its
// rows: cell c shows glyph_rows[c]'s first Rows rows in `ink`. Rows is the font's, 14 or 8
// known when the code is made.
template <std::size_t Rows>
void paint_glyph_rows(std::uint8_t* at, std::ptrdiff_t width,
                      const std::uint64_t* const* glyph_rows, std::size_t cells,
                      std::uint64_t ink) {
  for (std::size_t c = 0; c < cells; ++c, at += 8) {
    const std::uint64_t* glyph = glyph_rows[c];
    // The rows one after the other, without a loop.
    [&]<std::size_t... Row>(std::index_sequence<Row...>) {
      (
          [&] {
            // The mask keeps the colour where the glyph is set and leaves 0 elsewhere, so the
            // background is painted by the same store and old pixels need no clearing first.
            const std::uint64_t pixels = glyph[Row] & ink;
            std::memcpy(at + static_cast<std::ptrdiff_t>(Row) * width, &pixels, sizeof pixels);
          }(),
          ...);
    }
    (std::make_index_sequence<Rows>{});
  }
}

// Heights 14 and 8 go to the unrolled versions and other heights to the plain loop, with the same
// pixels as the result. `rows` may be less than the font's height, and then the glyph's lower rows
// are left out.
void paint_glyph_rows(std::uint8_t* at, std::ptrdiff_t width,
                      const std::uint64_t* const* glyph_rows, std::size_t cells, std::uint64_t ink,
                      int rows) {
  if (rows == 14) return paint_glyph_rows<14>(at, width, glyph_rows, cells, ink);
  if (rows == 8) return paint_glyph_rows<8>(at, width, glyph_rows, cells, ink);
  for (std::size_t c = 0; c < cells; ++c, at += 8) {
    const std::uint64_t* glyph = glyph_rows[c];
    std::uint8_t* to = at;
    for (int y = 0; y < rows; ++y, to += width) {
      const std::uint64_t pixels = glyph[y] & ink;
      std::memcpy(to, &pixels, sizeof pixels);
    }
  }
}
}  // namespace

// The masks and blank sets are worked out once here, while the fonts themselves are held by
// reference and must outlive the page. The page starts in Large mode, so asking set_mode for Large
// on a new page returns false.
Page::Page(const Font& large_font, const Font& small_font)
    : large_font_(large_font),
      small_font_(small_font),
      large_masks_(masks_of(large_font)),
      small_masks_(masks_of(small_font)),
      large_blanks_(blanks_of(large_font)),
      small_blanks_(blanks_of(small_font)),
      palette_(kDefaultPalette) {}

bool Page::set_mode(PageMode mode) {
  if (mode == mode_) return false;
  mode_ = mode;
  // The geometry is replaced first, since the sizes of the buffers and the marking below are all
  // computed from it.
  geometry_ = geometry_of(mode);
  pixels_.assign(static_cast<std::size_t>(geometry_.width_px) * geometry_.height_px, 0);
  // The block table must have its new size before mark_all_drawn writes to it: 44 bands of 10
  // blocks for Large, 25 of 5 for Small. change_count_ itself goes on growing, so a count taken
  // before the switch still finds the whole page changed.
  drawn_at_.assign(
      static_cast<std::size_t>(change_bands()) * static_cast<std::size_t>(change_blocks()), 0);
  mark_all_drawn();
  known_clear_ = PixelBox{0, 0, geometry_.width_px - 1, geometry_.height_px - 1};
  // The pixels are 0 now. Cells still marked as painted would make paint_cells skip them and leave
  // them blank.
  forget_all_cells();
  palette_ = kDefaultPalette;
  // A region set on the large page may lie outside the small one, and the drawing code relies on
  // the region being within the page.
  region_.reset();
  ++revision_;
  return true;
}

// Only the palette changes, not the pixels, so revision_ grows while change_count_ stays. A front
// end that looked at the changed blocks alone would miss a new background.
void Page::set_background(int display_colour) {
  palette_[0] = ((display_colour % 64) + 64) % 64;
  ++revision_;
}

// Takes whole-page coordinates even while a region is set, unlike the drawing methods.
int Page::pixel(int x_px, int y_px) const {
  if (x_px < 0 || y_px < 0 || x_px >= geometry_.width_px || y_px >= geometry_.height_px) return 0;
  return pixels_[static_cast<std::size_t>(y_px) * geometry_.width_px + x_px];
}

// The corners may come in either order and are whole-page coordinates, not relative to a region
// already set. A refused box leaves the earlier region in force.
bool Page::set_region(PixelBox box) {
  if (box.x1 > box.x2) std::swap(box.x1, box.x2);
  if (box.y1 > box.y2) std::swap(box.y1, box.y2);
  // Both corners belong to the box, yet one that is a single pixel wide or high counts as empty:
  // (5, 5) to (5, 20) is refused.
  if (box.x1 == box.x2 || box.y1 == box.y2 || box.x1 < 0 || box.y1 < 0 ||
      box.x2 >= geometry_.width_px || box.y2 >= geometry_.height_px) {
    return false;
  }
  region_ = box;
  return true;
}

void Page::remove_region() {
  region_.reset();
}

// Takes the region, clip and pixel address as they are now, so a plotter must not be kept across a
// change of mode or region. It neither clamps the colour nor reports the drawing: callers do both.
Page::Plotter Page::plotter(int colour) {
  return {pixels_.data(),
          geometry_.width_px,
          clip_box(),
          region_ ? region_->x1 : 0,
          region_ ? region_->y1 : 0,
          static_cast<std::uint8_t>(colour)};
}

// Both corners are inclusive. The box always lies within the page, so code that clips to it can
// index the pixels without a further check.
PixelBox Page::clip_box() const {
  if (region_) return *region_;
  return {0, 0, geometry_.width_px - 1, geometry_.height_px - 1};
}

// Leaves revision_ to the caller; point raises it even when the pixel was clipped away.
void Page::plot(int x, int y, int colour) {
  const PixelBox clip = clip_box();
  const int x_px = x + (region_ ? region_->x1 : 0);
  const int y_px = y + (region_ ? region_->y1 : 0);
  if (x_px < clip.x1 || x_px > clip.x2 || y_px < clip.y1 || y_px > clip.y2) return;
  touch(x_px, y_px, x_px, y_px);
  put(x_px, y_px, colour);
}

void Page::point(int x, int y, int colour) {
  plot(x, y, drawable(colour));
  ++revision_;
}

void Page::line(int x1, int y1, int x2, int y2, int colour) {
  colour = drawable(colour);
  if (x1 == x2 || y1 == y2) {  // a straight row or column of pixels: a filled box one pixel wide
    fill_box(x1, y1, x2, y2, colour);
    return;
  }
  // Bresenham's algorithm: dx is kept positive and dy negative, and `error` decides whether the
  // next step goes across, down or both. From (0, 0) to (3, 1) the error starts at 2 and the
  // pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
  const long dx = std::labs(static_cast<long>(x2) - x1);
  const long dy = -std::labs(static_cast<long>(y2) - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  long error = dx + dy;
  long x = x1;
  long y = y1;
  const Plotter plot_at = plotter(colour);
  // The whole box round the line is reported, unclipped. Reporting too much only costs repainting;
  // reporting too little would leave the records wrong.
  touch(std::min<long>(x1, x2) + plot_at.origin_x, std::min<long>(y1, y2) + plot_at.origin_y,
        std::max<long>(x1, x2) + plot_at.origin_x, std::max<long>(y1, y2) + plot_at.origin_y);
  while (true) {
    plot_at(x, y);
    // Tested after plotting, so the end pixel is drawn too.
    if (x == x2 && y == y2) break;
    // Taken once before both tests, so that the step across does not influence the decision about
    // the step down.
    const long twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
  ++revision_;
}

// The sides are straight, so each goes through fill_box and is clipped on its own: a box partly
// outside the region shows only the sides that reach into it.
void Page::box(int x1, int y1, int x2, int y2, int colour) {
  line(x1, y1, x2, y1, colour);
  line(x1, y2, x2, y2, colour);
  line(x1, y1, x1, y2, colour);
  line(x2, y1, x2, y2, colour);
}

void Page::fill_box(int x1, int y1, int x2, int y2, int colour) {
  colour = drawable(colour);
  const int ox = region_ ? region_->x1 : 0;
  const int oy = region_ ? region_->y1 : 0;
  const PixelBox clip = clip_box();
  // Corners may come in either order. With a region whose x1 is 100, x from 10 to -5 covers 95 to
  // 110 on the page and is cut to 100 to 110.
  const long left = std::max<long>(std::min(x1, x2) + static_cast<long>(ox), clip.x1);
  const long right = std::min<long>(std::max(x1, x2) + static_cast<long>(ox), clip.x2);
  const long top = std::max<long>(std::min(y1, y2) + static_cast<long>(oy), clip.y1);
  const long bottom = std::min<long>(std::max(y1, y2) + static_cast<long>(oy), clip.y2);
  if (left <= right && top <= bottom) {
    touch(left, top, right, bottom);
    const auto width = static_cast<std::size_t>(right - left + 1);
    std::uint8_t* at = pixels_.data() + top * geometry_.width_px + left;
    if (width == 1) {  // a column of pixels, as the sides of every box: one store a row
      for (long y = top; y <= bottom; ++y, at += geometry_.width_px) {
        *at = static_cast<std::uint8_t>(colour);
      }
    } else {
      for (long y = top; y <= bottom; ++y, at += geometry_.width_px) {
        std::memset(at, colour, width);
      }
    }
  }
  ++revision_;
}

void Page::fill_boxes(std::span<const PixelBox> boxes, int colour) {
  const auto paint = static_cast<std::uint8_t>(drawable(colour));
  const int ox = region_ ? region_->x1 : 0;
  const int oy = region_ ? region_->y1 : 0;
  const PixelBox clip = clip_box();
  // The boxes within the clip, and the box round them, which is touched once.
  PixelBox around{clip.x2 + 1, clip.y2 + 1, clip.x1 - 1, clip.y1 - 1};
  // Gives a box in page coordinates with its corners in order. One that misses the clip comes out
  // inverted (x1 > x2 or y1 > y2), which is how both loops recognise it.
  const auto within = [&](const PixelBox& b) {
    return PixelBox{
        std::max(std::min(b.x1, b.x2) + ox, clip.x1), std::max(std::min(b.y1, b.y2) + oy, clip.y1),
        std::min(std::max(b.x1, b.x2) + ox, clip.x2), std::min(std::max(b.y1, b.y2) + oy, clip.y2)};
  };
  // The first pass only finds the area reached, so that it can be reported before any pixel
  // changes and change_count_ grows by one for the whole call.
  for (const PixelBox& b : boxes) {
    const PixelBox part = within(b);
    if (part.x1 > part.x2 || part.y1 > part.y2) continue;
    around = {std::min(around.x1, part.x1), std::min(around.y1, part.y1),
              std::max(around.x2, part.x2), std::max(around.y2, part.y2)};
  }
  ++revision_;
  // Still inverted as it began: no box reaches into the clip.
  if (around.x1 > around.x2) return;
  // The gaps between the boxes are reported too, so text cells standing there are forgotten and
  // painted again when next asked for.
  touch(around.x1, around.y1, around.x2, around.y2);
  const auto width_px = static_cast<std::ptrdiff_t>(geometry_.width_px);
  for (const PixelBox& b : boxes) {
    const PixelBox part = within(b);
    if (part.x1 > part.x2 || part.y1 > part.y2) continue;
    std::uint8_t* at = pixels_.data() + part.y1 * width_px + part.x1;
    const auto width = static_cast<std::size_t>(part.x2) - static_cast<std::size_t>(part.x1) + 1;
    for (int y = part.y1; y <= part.y2; ++y, at += width_px) {
      if (width == 1) {
        *at = paint;
      } else {
        std::memset(at, paint, width);
      }
    }
  }
}

void Page::paint_rows(int x, int y1, int y2, std::span<const ColourRow> pattern) {
  if (y1 > y2) std::swap(y1, y2);
  const int ox = region_ ? region_->x1 : 0;
  const int oy = region_ ? region_->y1 : 0;
  const PixelBox clip = clip_box();
  const long first_x = static_cast<long>(x) + ox;
  const long first_y = static_cast<long>(y1) + oy;
  const long left = std::max<long>(first_x, clip.x1);
  const long top = std::max<long>(first_y, clip.y1);
  const long bottom = std::min<long>(static_cast<long>(y2) + oy, clip.y2);
  // The pattern's rows may differ in length; the longest one bounds the area reported.
  std::size_t longest = 0;
  for (const ColourRow& colours : pattern) longest = std::max(longest, colours.size());
  const auto last_x = [&](std::size_t count) {
    return std::min<long>(first_x + static_cast<long>(count) - 1, clip.x2);
  };
  ++revision_;
  // This also catches an empty pattern: with longest 0 the last column comes before the first, so
  // the method returns before the modulo by `period` below can divide by zero.
  if (top > bottom || left > last_x(longest)) return;  // nothing within the region
  touch(left, top, last_x(longest), bottom);
  const auto period = static_cast<long>(pattern.size());
  const long width_px = geometry_.width_px;
  // Rows cut off above the clip still use up their turn. With three pattern rows, y1 at -4 and the
  // clip starting at 0, the first visible row takes pattern[4 % 3], that is pattern[1].
  auto turn = static_cast<std::size_t>((top - first_y) % period);
  for (long y = top; y <= bottom; ++y, turn = turn + 1 == pattern.size() ? 0 : turn + 1) {
    const ColourRow colours = pattern[turn];
    const long right = last_x(colours.size());
    // A pattern row too short to reach the clip paints nothing, though longer ones in the same
    // pattern may.
    if (left > right) continue;
    const auto width = static_cast<std::size_t>(right - left + 1);
    std::uint8_t* row = pixels_.data() + y * width_px + left;
    // The first `period` rows come from the pattern. Each later one copies the row `period` above
    // it, which has the same length and is clamped already: with period 3, the fourth row copies
    // the first.
    if (y - top < period) {
      clamped_copy(row, colours.data() + (left - first_x), width);
    } else {
      std::memcpy(row, row - period * width_px, width);  // the same row of the pattern, painted
    }
  }
}

namespace {
// Calls visit(x, y) for each point of the upper right quarter of the oval with radii rx and ry
// (both above 0) about (0, 0), as the midpoint algorithm steps from the top to the right end.
template <typename Visit>
void oval_quarter(int rx, int ry, Visit visit) {
  // Squares of the radii are kept as doubles, because their products would soon outgrow an int.
  const double rx2 = static_cast<double>(rx) * rx;
  const double ry2 = static_cast<double>(ry) * ry;
  int x = 0;
  int y = ry;
  double dx = 0;
  double dy = 2 * rx2 * y;
  double d1 = ry2 - rx2 * ry + 0.25 * rx2;
  // While the curve is flatter than 45 degrees, x moves at each step and the sign of d1 says
  // whether y drops too. With both radii 2 this visits (0, 2) and (1, 2), and the second loop
  // visits (2, 1) and (2, 0).
  while (dx < dy) {
    visit(x, y);
    ++x;
    dx += 2 * ry2;
    if (d1 < 0) {
      d1 += dx + ry2;
    } else {
      --y;
      dy -= 2 * rx2;
      d1 += dx - dy + ry2;
    }
  }
  // The steep part steps y instead, so the decision value is worked out afresh at the midpoint (x
  // + 0.5, y - 1). Above 0 the midpoint lies outside the oval and x stays.
  double d2 = ry2 * (x + 0.5) * (x + 0.5) + rx2 * (y - 1.0) * (y - 1.0) - rx2 * ry2;
  while (y >= 0) {
    visit(x, y);
    --y;
    dy -= 2 * rx2;
    if (d2 > 0) {
      d2 += rx2 - dy;
    } else {
      ++x;
      dx += 2 * ry2;
      d2 += dx - dy + rx2;
    }
  }
}
}  // namespace

void Page::ellipse_points(int cx, int cy, int rx, int ry, int colour,
                          const std::optional<std::pair<double, double>>& angles) {
  const auto wanted = [&](int dx, int dy) {
    if (!angles) return true;
    // Dividing by the radii turns the oval into a circle before the angle is taken, and dy is
    // negated because rows count downwards while angles run counter-clockwise.
    const double a = normal_angle(std::atan2(ry == 0 ? -dy : -static_cast<double>(dy) / ry,
                                             rx == 0 ? dx : static_cast<double>(dx) / rx));
    const auto [start, end] = *angles;
    // Half a pixel of the rim: an arc to 1.57 still reaches the top of the circle.
    const double slack = 0.5 / std::max({rx, ry, 1});
    // Both angles are already within one turn. A start greater than the end means that the arc
    // crosses 3 o'clock: from 5.5 to 0.5 it keeps angles from about 5.5 up and those to about 0.5.
    if (start <= end) return a >= start - slack && a <= end + slack;
    return a >= start - slack || a <= end + slack;
  };
  const Plotter plot = plotter(colour);
  touch(static_cast<long>(cx) - rx + plot.origin_x, static_cast<long>(cy) - ry + plot.origin_y,
        static_cast<long>(cx) + rx + plot.origin_x, static_cast<long>(cy) + ry + plot.origin_y);
  // oval_quarter needs both radii above 0. With one of them 0 the oval is a straight row or column
  // of pixels, with both a single point; r 1 with aspect 0.4 gets here, as its vertical radius
  // rounds to 0.
  if (rx == 0 || ry == 0) {
    for (int x = -rx; x <= rx; ++x) {
      for (int y = -ry; y <= ry; ++y) {
        if (wanted(x, y)) plot(static_cast<long>(cx) + x, static_cast<long>(cy) + y);
      }
    }
    return;
  }
  if (!angles) {
    whole_oval(cx, cy, rx, ry, plot);
    return;
  }
  // Each point is mirrored into the four quarters, and each mirror image is tested against the
  // angles separately.
  oval_quarter(rx, ry, [&](int x, int y) {
    const std::pair<int, int> quadrant[4] = {{x, y}, {-x, y}, {x, -y}, {-x, -y}};
    for (const auto& [dx, dy] : quadrant) {
      if (wanted(dx, dy)) plot(static_cast<long>(cx) + dx, static_cast<long>(cy) + dy);
    }
  });
}

void Page::whole_oval(int cx, int cy, int rx, int ry, const Plotter& plot) {
  OvalPoints& oval = last_oval_;
  // The stored offsets depend on the page width as well as the radii, so a change of mode is
  // noticed here and set_mode need not reset them. The initial radii of -1 match no oval, so the
  // first call builds the list.
  if (oval.rx != rx || oval.ry != ry || oval.width_px != geometry_.width_px) {
    // The points row by row, (dy, dx), left to right; on the axes two quarters meet, and their
    // points are put once.
    std::vector<std::pair<int, int>>& points = oval.points;
    points.clear();
    oval_quarter(rx, ry, [&](int x, int y) {
      for (const std::pair<int, int>& point : {std::pair{y, x}, {y, -x}, {-y, x}, {-y, -x}})
        points.push_back(point);
    });
    // Sorting puts equal points side by side, where unique can drop them, and gives the row order
    // that row_starts needs. offsets is filled in the same order, so one index serves both lists.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    oval.reach_x = 0;
    oval.reach_y = 0;
    for (const auto& [dy, dx] : points) {
      oval.reach_x = std::max(oval.reach_x, std::abs(dx));
      oval.reach_y = std::max(oval.reach_y, std::abs(dy));
    }
    oval.offsets.clear();
    const int rows = 2 * oval.reach_y + 1;
    // Each row's points are counted one place further on, and the running sum below turns counts
    // into starts: rows of 2, 0 and 3 points give 0, 2, 2, 5. The extra last entry lets row r end
    // where row r + 1 begins.
    oval.row_starts.assign(static_cast<std::size_t>(rows) + 1, 0);
    for (const auto& [dy, dx] : points) {
      oval.offsets.push_back(static_cast<std::ptrdiff_t>(dy) * geometry_.width_px + dx);
      const int row = dy + oval.reach_y;
      ++oval.row_starts[static_cast<std::size_t>(row) + 1];
    }
    for (std::size_t r = 1; r < oval.row_starts.size(); ++r)
      oval.row_starts[r] += oval.row_starts[r - 1];
    oval.rx = rx;
    oval.ry = ry;
    oval.width_px = geometry_.width_px;
  }
  // Held here, not read through `plot`: the pixels are bytes, which the compiler would take to
  // overlap anything reached through a pointer.
  const long x = static_cast<long>(cx) + plot.origin_x;
  const long y = static_cast<long>(cy) + plot.origin_y;
  const PixelBox clip = plot.clip;
  const std::uint8_t colour = plot.colour;
  std::uint8_t* pixels = pixels_.data();
  const long reach_x = oval.reach_x;
  const long reach_y = oval.reach_y;
  if (x + reach_x < clip.x1 || x - reach_x > clip.x2 || y + reach_y < clip.y1 ||
      y - reach_y > clip.y2) {
    return;  // wholly outside the clip
  }
  // The centre itself may lie off the page and give an index outside the pixels; only its sum with
  // the offset of a point within the clip is used.
  const std::ptrdiff_t centre = y * geometry_.width_px + x;
  if (x - reach_x >= clip.x1 && x + reach_x <= clip.x2 && y - reach_y >= clip.y1 &&
      y + reach_y <= clip.y2) {
    // Wholly inside the clip: every point is put without a test.
    for (const std::ptrdiff_t offset : oval.offsets) pixels[centre + offset] = colour;
    return;
  }
  // The rows within the clip, and in them the points within it.
  const long top = std::max(-reach_y, clip.y1 - y);
  const long bottom = std::min(reach_y, clip.y2 - y);
  const long left = clip.x1 - x;
  const long right = clip.x2 - x;
  for (long dy = top; dy <= bottom; ++dy) {
    const auto row = static_cast<std::size_t>(dy + reach_y);
    for (std::size_t k = oval.row_starts[row]; k < oval.row_starts[row + 1]; ++k) {
      const long dx = oval.points[k].second;
      if (dx >= left && dx <= right) pixels[centre + oval.offsets[k]] = colour;
    }
  }
}

namespace {
// r is always the longer radius: 100 with aspect 0.5 gives 100 across and 50 down, with aspect 2
// it gives 50 across and 100 down. A negative r counts as its absolute value.
std::pair<int, int> radii(int r, double aspect) {
  r = std::abs(r);
  if (aspect <= 1.0) return {r, static_cast<int>(std::nearbyint(r * aspect))};
  return {static_cast<int>(std::nearbyint(r / aspect)), r};
}
}  // namespace

void Page::circle(int cx, int cy, int r, int colour, double aspect) {
  const auto [rx, ry] = radii(r, aspect);
  ellipse_points(cx, cy, rx, ry, drawable(colour), std::nullopt);
  ++revision_;
}

// ellipse_points compares the angles directly with normalised ones, so both ends are brought into
// one turn first.
void Page::arc(int cx, int cy, int r, int colour, double start_rad, double end_rad, double aspect) {
  const auto [rx, ry] = radii(r, aspect);
  ellipse_points(cx, cy, rx, ry, drawable(colour),
                 std::pair{normal_angle(start_rad), normal_angle(end_rad)});
  ++revision_;
}

void Page::fill(int x, int y, int paint, int border) {
  paint = drawable(paint);
  border = drawable(border);
  const PixelBox clip = clip_box();
  const int start_x = x + (region_ ? region_->x1 : 0);
  const int start_y = y + (region_ ? region_->y1 : 0);
  // A start outside the clip changes nothing, not even revision_.
  if (start_x < clip.x1 || start_x > clip.x2 || start_y < clip.y1 || start_y > clip.y2) return;
  // How far the paint will spread is not known yet, so the whole clip is reported.
  touch(clip.x1, clip.y1, clip.x2, clip.y2);
  const int width = geometry_.width_px;
  // Painted pixels need not have the border's colour, so the colour alone cannot tell that a pixel
  // is finished. Without these marks the fill would go over the same rows without end.
  std::vector<bool> done(pixels_.size(), false);
  const auto open = [&](int px, int py) {
    const auto at = static_cast<std::size_t>(py) * width + px;
    return !done[at] && pixels_[at] != border;
  };
  std::vector<std::pair<int, int>> seeds{{start_x, start_y}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    // A pixel may be reached from another seed between being pushed and being taken up.
    if (!open(sx, sy)) continue;
    int left = sx;
    while (left > clip.x1 && open(left - 1, sy)) --left;
    int right = sx;
    while (right < clip.x2 && open(right + 1, sy)) ++right;
    for (int px = left; px <= right; ++px) {
      done[static_cast<std::size_t>(sy) * width + px] = true;
      put(px, sy, paint);
    }
    // Each stretch of open pixels directly above or below the painted run gets one seed, at its
    // left end. With a run from 3 to 9 and a border pixel at 6 in the next row, the seeds are 3
    // and 7. Diagonal neighbours are not followed.
    for (const int ny : {sy - 1, sy + 1}) {
      if (ny < clip.y1 || ny > clip.y2) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        const bool is_open = open(px, ny);
        if (is_open && !in_run) seeds.emplace_back(px, ny);
        in_run = is_open;
      }
    }
  }
  ++revision_;
}

void Page::clear() {
  if (region_) {
    const PixelBox& box = *region_;
    // Nothing is written, so change_count_ stays. No painted cell needs forgetting either, since
    // paint_cells drops the known box when it paints into it.
    if (known_clear_ && box.x1 >= known_clear_->x1 && box.x2 <= known_clear_->x2 &&
        box.y1 >= known_clear_->y1 && box.y2 <= known_clear_->y2) {
      ++revision_;
      return;
    }
    // Only one box is remembered, so this one replaces whatever was known before.
    known_clear_ = box;
    forget_cells(box.x1, box.y1, box.x2, box.y2);
    mark_drawn(box.x1, box.y1, box.x2, box.y2);
    const auto width =
        static_cast<std::size_t>(region_->x2) - static_cast<std::size_t>(region_->x1) + 1;
    std::uint8_t* at = pixels_.data() +
                       static_cast<std::ptrdiff_t>(region_->y1) * geometry_.width_px + region_->x1;
    for (int y = region_->y1; y <= region_->y2; ++y, at += geometry_.width_px) {
      std::memset(at, 0, width);
    }
    ++revision_;
    return;
  }
  clear_whole_page();
}

// Ignores the region, which stays set.
void Page::clear_whole_page() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  known_clear_ = PixelBox{0, 0, geometry_.width_px - 1, geometry_.height_px - 1};
  forget_all_cells();
  mark_all_drawn();
  ++revision_;
}

void Page::paint_cell(int row, int column, unsigned char code, int colour) {
  const char one = static_cast<char>(code);
  paint_cells(row, column, std::string_view(&one, 1), colour);
}

void Page::paint_cells(int row, int column, std::string_view codes, int colour) {
  if (row < 1 || row > geometry_.rows || column > geometry_.columns) return;
  // The codes left of the page are dropped: from column -2 the first three fall away and the
  // fourth lands in column 1.
  if (column < 1) {
    const auto before = static_cast<std::size_t>(1 - static_cast<long>(column));
    if (before >= codes.size()) return;
    codes.remove_prefix(before);
    column = 1;
  }
  codes = codes.substr(
      0, static_cast<std::size_t>(geometry_.columns) - static_cast<std::size_t>(column) + 1);
  if (codes.empty()) return;
  const auto colour_byte = static_cast<std::uint8_t>(drawable(colour));
  const auto r = static_cast<std::size_t>(row - 1);
  const auto first = static_cast<std::size_t>(column - 1);
  std::array<std::uint64_t, 2>& painted = painted_rows_[r];
  // Rows of the record are kMaxColumns apart in both modes, even when the page has only 40
  // columns.
  PaintedCell* const shown = painted_.data() + r * kMaxColumns;
  const Font& glyphs = font();
  const int cell_height = geometry_.cell_height_px;
  const int cell_width = geometry_.cell_width_px;
  const int glyph_rows = std::min(glyphs.height_px(), cell_height);
  const auto width = static_cast<std::ptrdiff_t>(geometry_.width_px);
  std::uint8_t* const row_pixels = pixels_.data() + static_cast<std::ptrdiff_t>(r) *
                                                        static_cast<std::ptrdiff_t>(cell_height) *
                                                        width;
  static_assert(sizeof(std::uint64_t) == 8, "a cell row is eight pixels");
  // Each row of a glyph as eight bytes at once: its bits spread to bytes, ink where they are set.
  const std::uint64_t ink = 0x0101010101010101ULL * colour_byte;
  const GlyphSet& blanks = blank_glyphs();
  // The cells are taken in runs of those that change, each run a pixel row at a time.
  std::size_t k = 0;
  const std::size_t count = codes.size();
  bool any = false;
  while (k < count) {
    // A cell can be skipped only if its bit is still set and both code and colour match. Once the
    // bit is cleared, the stored code and colour mean nothing.
    const auto changes = [&](std::size_t at) {
      const std::size_t cell = first + at;
      const std::uint64_t bit = 1ULL << (cell % 64);
      return (painted[cell / 64] & bit) == 0 ||
             shown[cell].code != static_cast<unsigned char>(codes[at]) ||
             shown[cell].colour != colour_byte;
    };
    while (k < count && !changes(k)) ++k;  // the cell shows it already
    if (k == count) break;
    // If a row shows ABCD and AXYD is asked for, only the second and third cells form a run.
    const std::size_t run_first = k;
    while (k < count && changes(k)) ++k;
    const std::size_t run_end = k;
    const long x0 = static_cast<long>(first + run_first) * cell_width;
    const long x1 = static_cast<long>(first + run_end) * cell_width - 1;
    const long y0 = static_cast<long>(r) * cell_height;
    // The cells' own marks are set below: only what is known clear may have to be forgotten.
    forget_clear(x0, y0, x1, y0 + cell_height - 1);
    mark_drawn(x0, y0, x1, y0 + cell_height - 1);
    // The glyphs' rows, set for the cells of the run alone.
    std::array<const std::uint64_t*, kMaxColumns>
        rows_of;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    const std::uint64_t* const masks = glyph_masks();
    // The font's full height, not glyph_rows: masks_of spaces the glyphs by it, even where the
    // cell shows fewer rows.
    const auto font_rows = static_cast<std::size_t>(glyphs.height_px());
    for (std::size_t c = run_first; c < run_end; ++c) {
      rows_of[c - run_first] = masks + static_cast<unsigned char>(codes[c]) * font_rows;
    }
    const std::size_t cells = run_end - run_first;
    std::uint8_t* at = row_pixels + x0;
    const auto run_width = cells * static_cast<std::size_t>(cell_width);
    // If no glyph in the run has a set pixel, the painting is skipped and the loop below clears
    // the full cell height. One glyph that is not blank sends the whole run through
    // paint_glyph_rows.
    bool blank = true;
    for (std::size_t c = run_first; c < run_end && blank; ++c) {
      const auto code = static_cast<unsigned char>(codes[c]);
      blank = (blanks[code / 64] & (1ULL << (code % 64))) != 0;
    }
    int y = 0;
    if (!blank) {
      paint_glyph_rows(at, width, rows_of.data(), cells, ink, glyph_rows);
      y = glyph_rows;
      at += glyph_rows * width;
    }
    // Below the glyphs (a font lower than the cell), and all of blank cells, colour 0.
    for (; y < cell_height; ++y, at += width) std::memset(at, 0, run_width);
    // Recorded once the pixels are written, so that a later call with the same text finds nothing
    // to do.
    for (std::size_t c = run_first; c < run_end; ++c) {
      const std::size_t cell = first + c;
      painted[cell / 64] |= 1ULL << (cell % 64);
      shown[cell] = {static_cast<unsigned char>(codes[c]), colour_byte};
    }
    any = true;
  }
  // Unlike the shapes, text that is already shown leaves revision_ alone, so redrawing the same
  // screen does not ask for it to be presented again.
  if (any) ++revision_;
}

void Page::mark_drawn(long x1, long y1, long x2, long y2) {
  const long right = std::min<long>(x2, geometry_.width_px - 1);
  const long bottom = std::min<long>(y2, geometry_.height_px - 1);
  x1 = std::max<long>(x1, 0);
  y1 = std::max<long>(y1, 0);
  if (x1 > right || y1 > bottom) return;
  // All blocks of one drawing share one new count. Columns 60 to 70 of pixel row 10 mark blocks 0
  // and 1 of band 1; a box wholly off the page leaves the count as it was.
  const std::uint64_t after = ++change_count_;
  const auto blocks = static_cast<std::size_t>(change_blocks());
  for (long band = y1 / kChangeRows; band <= bottom / kChangeRows; ++band) {
    std::uint64_t* row = drawn_at_.data() + static_cast<std::size_t>(band) * blocks;
    for (long block = x1 / kChangeColumns; block <= right / kChangeColumns; ++block) {
      row[block] = after;
    }
  }
}

PixelBox Page::changed_in_band(int band, std::uint64_t since) const {
  PixelBox box{1, band * kChangeRows, 0,
               std::min(band * kChangeRows + kChangeRows, geometry_.height_px) - 1};
  if (band < 0 || band >= change_bands()) return box;
  const int blocks = change_blocks();
  const std::uint64_t* row = drawn_at_.data() + static_cast<std::size_t>(band) * blocks;
  int first = blocks;
  int last = -1;
  for (int block = 0; block < blocks; ++block) {
    // A block stamped with `since` itself was drawn before that count was read, so only greater
    // counts are changes.
    if (row[block] <= since) continue;
    first = std::min(first, block);
    last = block;
  }
  if (last < 0) return box;
  // The box runs from the first changed block to the last and takes in unchanged ones between:
  // blocks 2 and 4 give columns 128 to 319. In Large mode the last band is cut short, to pixel
  // rows 344 to 349.
  box.x1 = first * kChangeColumns;
  box.x2 = std::min(last * kChangeColumns + kChangeColumns, geometry_.width_px) - 1;
  return box;
}

void Page::forget_cells(long x1, long y1, long x2, long y2) {
  const long right = std::min<long>(x2, geometry_.width_px - 1);
  const long bottom = std::min<long>(y2, geometry_.height_px - 1);
  if (x1 > right || y1 > bottom || right < 0 || bottom < 0) return;
  // A cell touched in part is forgotten whole: pixels 7 to 8 reach into columns 0 and 1, counted
  // from 0.
  const auto first_column = static_cast<int>(std::max<long>(x1, 0) / geometry_.cell_width_px);
  const auto last_column = static_cast<int>(right / geometry_.cell_width_px);
  const auto first_row = static_cast<int>(std::max<long>(y1, 0) / geometry_.cell_height_px);
  const auto last_row = static_cast<int>(bottom / geometry_.cell_height_px);
  // The bits of columns first to last in each word of a row.
  std::array<std::uint64_t, 2> columns{};
  // Columns 60 to 70 become bits 60 to 63 of the first word and bits 0 to 6 of the second.
  for (std::size_t w = 0; w < columns.size(); ++w) {
    const int low = std::max(first_column - static_cast<int>(64 * w), 0);
    const int high = std::min(last_column - static_cast<int>(64 * w), 63);
    if (low > high) continue;
    // Shifting a 64-bit number by 64 is undefined, so a range that ends at bit 63 is taken
    // separately.
    const std::uint64_t up_to_high = high == 63 ? ~0ULL : (1ULL << (high + 1)) - 1;
    columns[w] = up_to_high & ~((1ULL << low) - 1);
  }
  for (int r = first_row; r <= last_row; ++r) {
    for (std::size_t w = 0; w < columns.size(); ++w) {
      painted_rows_[static_cast<std::size_t>(r)][w] &= ~columns[w];
    }
  }
}

void Page::scroll_up_one_row() {
  // The records are dropped rather than moved up with the pixels, so the next text painted in any
  // cell is written out again.
  known_clear_.reset();
  forget_all_cells();
  mark_all_drawn();
  const auto row_bytes = static_cast<std::size_t>(geometry_.width_px) * geometry_.cell_height_px;
  // The ranges overlap, and moving from the front is right because the target lies before the
  // source. In Large mode one text row is 640 * 14 = 8960 bytes.
  std::move(pixels_.begin() + static_cast<long>(row_bytes), pixels_.end(), pixels_.begin());
  std::fill(pixels_.end() - static_cast<long>(row_bytes), pixels_.end(), 0);
  ++revision_;
}

}  // namespace kovir
