#pragma once
// "Sharp" scaling of an indexed page to any size of screen: every page pixel covers the same
// number of screen pixels within one, and a screen pixel that a page pixel's edge crosses mixes
// the two page pixels by how much of it each covers. So strokes keep one width across the page
// and nothing blurs: a mixed colour stands only on the edge between two neighbouring pixels.
// No SDL in here: the window and the F12 copy use the same code.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kovir {

// Where one screen pixel takes its colour along one axis: page pixel `first`, mixed with the
// next one by `next_weight` in 256ths (0 when the pixel lies wholly inside `first`).
struct SharpTap {
  int first = 0;
  int next_weight = 0;
};

// The window's size at its opening on a desktop whose usable area is this large. The scaling
// makes any size crisp, so the window takes most of the desktop: the largest 4:3 size within
// 90 % of the usable area, or a whole multiple of 640 x 480 within 5 % of that (it looks the
// same and its pixels are all alike); 640 x 480 at the least.
struct WindowSize {
  int width = 0;
  int height = 0;
};
WindowSize opening_size(int usable_width, int usable_height);

// The taps of every screen pixel when `page_px` page pixels fill `screen_px` screen pixels.
std::vector<SharpTap> sharp_taps(int page_px, int screen_px);

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Pixels x1 to x2 (inclusive) of page row y.
struct PixelRun {
  int y = 0;
  int x1 = 0;
  int x2 = 0;
};

// Screen columns `from` to `to` (inclusive).
struct ColumnSpan {
  int from = 0;
  int to = 0;
};

// A page of `page_width` x `page_height` colour indices (0 to 15) scaled to `screen_width` x
// `screen_height`. The 32-bit colours are in the target's own format with 8 bits a channel, so
// that mixing works byte by byte whatever the channel order.
class SharpScaler {
 public:
  SharpScaler(int page_width, int page_height, int screen_width, int screen_height);

  int screen_width() const { return static_cast<int>(columns_.size()); }
  int screen_height() const { return static_cast<int>(rows_.size()); }

  // The screen pixels that page pixels x0..x1, y0..y1 (inclusive) take part in.
  ScreenRect screen_rect_of(int x0, int y0, int x1, int y1) const;

  // What drawing keeps between rects: every pair of colours mixed by every weight that a column
  // mixes by, for the colours last drawn with, and two page rows scaled across. A caller that
  // draws many small rects one after another keeps one and hands it to each.
  class Workspace {
   private:
    friend class SharpScaler;
    std::array<std::uint32_t, 16> colours_{};
    std::vector<std::uint32_t> weights_;  // the weights that `pairs_` holds, one after another
    std::vector<std::uint32_t> pairs_;    // 256 a weight: 16 * first colour + second colour
    std::array<std::vector<std::uint32_t>, 2> rows_;
    // For scale_runs: the screen columns that the runs of each row reach, where each row's
    // begin, and those of two rows together.
    std::vector<ColumnSpan> reached_;
    std::vector<std::size_t> reach_from_;
    std::vector<ColumnSpan> united_;
  };

  // Writes the screen pixels of `rect` (in screen coordinates) to `out`, whose first pixel is
  // the rect's top left one and whose rows are `pitch_px` pixels apart. A rect of many pixels is
  // cut into bands of rows drawn side by side on up to `threads` threads: the first write to a
  // window's fresh memory costs a page fault every 4 KiB, which spreads over the cores. The
  // pixels are the same however many threads draw them.
  void scale(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
             ScreenRect rect, std::uint32_t* out, int pitch_px, Workspace& workspace,
             int threads = 1) const;
  // The same with a workspace of its own.
  void scale(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
             ScreenRect rect, std::uint32_t* out, int pitch_px, int threads = 1) const;

  // Writes the screen pixels that the page pixels of `runs` take part in: what changes on the
  // screen when those page pixels change. `runs` are sorted by row and then by column and do
  // not overlap; `out` is the screen's pixel (0, 0), whose rows are `pitch_px` pixels apart,
  // and shows the page as it was before those pixels changed (it is read back: a screen row that
  // lies wholly in a page row holds that page row scaled across, which the rows that mix two
  // page rows are made from). Each pixel written is the one that `scale` writes there. On a
  // screen less than about twice the page's height, where a page row may have no screen row of
  // its own, all of the rect around the runs is written.
  void scale_runs(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
                  std::span<const PixelRun> runs, std::uint32_t* out, int pitch_px,
                  Workspace& workspace) const;

  // Below this many screen pixels a rect is drawn on the calling thread alone.
  static constexpr int kPixelsWorthAThread = 160 * 1024;

 private:
  // The screen columns that page columns x1 to x2 take part in.
  ColumnSpan columns_of(int x1, int x2) const;
  using ScaledRows = std::array<std::vector<std::uint32_t>, 2>;
  ScreenRect clipped(ScreenRect rect) const;
  void make_pairs(const std::array<std::uint32_t, 16>& colours, Workspace& workspace) const;
  void scale_band(const std::uint8_t* page, const std::uint32_t* pairs, ScreenRect rect,
                  std::uint32_t* out, int pitch_px, ScaledRows& rows) const;
  void scale_page_row(const std::uint8_t* page, const std::uint32_t* pairs, int page_row,
                      ScreenRect rect, std::uint32_t* out) const;

  int page_width_;
  int page_height_;
  std::vector<SharpTap> columns_;
  std::vector<SharpTap> rows_;
  // For each screen column: its first page column in the low 16 bits and the one that it mixes
  // in above them (the first one again where it does not mix), and where the pairs mixed by its
  // weight begin. A column takes the pair of colours of those two page pixels.
  std::vector<std::uint32_t> column_taps_;
  std::vector<std::uint32_t> column_pairs_;
  std::vector<std::uint32_t> column_weights_;  // each weight that a column mixes by, once
  // For each page row, its first screen row (one more at the end): the screen rows from there
  // to the next one's first take it as their first row, the last of them (where it mixes)
  // mixing in the row below.
  std::vector<int> first_screen_rows_;
  // For each page row, the first screen row that takes nothing else (-1 where none does), and
  // whether every page row has one.
  std::vector<int> copy_rows_;
  std::vector<ColumnSpan> column_spans_;  // the screen columns that each page column reaches
  bool every_row_copied_ = false;
};

// Mixes two colours of 8-bit channels, `weight_b` in 256ths of b. The two weights add up to 256,
// so a weight of 0, or two equal colours, give a exactly.
inline std::uint32_t mix_colours(std::uint32_t a, std::uint32_t b, std::uint32_t weight_b) {
  const std::uint32_t wb = weight_b;
  const std::uint32_t wa = 256 - wb;
  const std::uint32_t even = (((a & 0x00FF00FFU) * wa + (b & 0x00FF00FFU) * wb) >> 8) & 0x00FF00FFU;
  const std::uint32_t odd =
      ((((a >> 8) & 0x00FF00FFU) * wa + ((b >> 8) & 0x00FF00FFU) * wb) >> 8) & 0x00FF00FFU;
  return even | (odd << 8);
}

}  // namespace kovir
