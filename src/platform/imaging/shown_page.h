#pragma once
// What a screen shows of the page, kept in page pixels, and the boxes of it that a newer page
// changes: a front end scales and shows only those. A ring of circles drawn over a picture
// changes a few thousand pixels along a band; the box around all of them would be most of the
// picture, so the changes are told as boxes of a few rows each.
// No SDL in here: the window uses it, and its unit tests run without a display.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/imaging/sharp_scaling.h"
#include "shell/page.h"

namespace kovir {

// A box of page pixels shown with its colour indices XORed with `colour`: the blinking cursor.
struct XorMark {
  PixelBox box;
  int colour = 15;
};

class ShownPage {
 public:
  // Rows of changes are told together in bands of this many page rows, and changed pixels less
  // than a word of eight pixels apart in one box.
  static constexpr int kBandRows = 4;
  static constexpr int kWordPixels = 8;

  // Takes `pixels` (`width` x `height` colour indices) with `mark` drawn over it as what the
  // screen shows now, and returns the boxes of pixels (whole-page coordinates, inclusive) that
  // differ from what it showed before; they cover every changed pixel. Given `look_in`, the
  // pixels outside those boxes are known to be as they were, and only the boxes (and the marks)
  // are compared. After `forget`, at the first take or when the size changes, that is the whole
  // page in one box. Boxes that would cover most of the box around them all are given as that
  // one box.
  const std::vector<PixelBox>& take(std::span<const std::uint8_t> pixels, int width, int height,
                                    const std::optional<XorMark>& mark,
                                    std::optional<std::span<const PixelBox>> look_in = {});
  // The screen shows nothing known: the next take tells the whole page.
  void forget() { width_ = 0; }

  // The page as taken last, with its mark: what the changed boxes are drawn from.
  const std::uint8_t* pixels() const { return shown_.data(); }
  // The runs of changed pixels in box `box` of the last take, by row and then by column: within
  // each run the first and last pixels changed (the ones between may not have).
  std::span<const PixelRun> runs_of(std::size_t box) const {
    const auto [start, count] = box_runs_[box];
    return std::span<const PixelRun>(runs_).subspan(start, count);
  }

 private:
  // Compares pixels `from` to `to` of one row with the ones shown and takes them in: sets the
  // bits of the words that differ. Returns whether any did.
  bool take_row(const std::uint8_t* now, std::uint8_t* shown, int y, int from, int to,
                std::vector<std::uint64_t>& words);
  // The pixels of each row to compare: all of them, or those in `look_in` and under the marks.
  void choose_columns(const std::optional<std::span<const PixelBox>>& look_in,
                      const std::optional<PixelBox>& marked);
  void add_band(const std::vector<std::uint64_t>& words, int first_row, int last_row);
  void join_when_mostly_covered();

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> shown_;
  std::vector<std::uint8_t> marked_row_;
  std::optional<PixelBox> last_marked_;
  std::vector<int> from_;  // for each row, the first and last pixel to compare
  std::vector<int> to_;
  std::vector<std::uint64_t> band_words_;
  std::vector<PixelBox> changed_;
  std::vector<PixelRun> band_runs_;  // the runs of the band being compared
  std::vector<PixelRun> runs_;       // the runs of each box in turn
  std::vector<std::pair<std::size_t, std::size_t>> box_runs_;  // where and how many
};

}  // namespace kovir
