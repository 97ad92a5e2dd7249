#include "platform/imaging/shown_page.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kovir {

namespace {
// Boxes that cover at least this share of the box around them all are shown as that one box:
// it costs a little more to scale, but it is one piece to show and can be drawn on several cores.
constexpr long long kJoinedShareNumerator = 3;
constexpr long long kJoinedShareDenominator = 4;
// More boxes than this are shown as the one around them all.
constexpr std::size_t kMostBoxes = 256;

long long area_of(const PixelBox& b) {
  return (static_cast<long long>(b.x2) - b.x1 + 1) * (static_cast<long long>(b.y2) - b.y1 + 1);
}

void xor_row(std::uint8_t* row, int x1, int x2, int colour) {
  for (int x = x1; x <= x2; ++x) row[x] = static_cast<std::uint8_t>((row[x] ^ colour) & 15);
}
}  // namespace

const std::vector<PixelBox>& ShownPage::take(std::span<const std::uint8_t> pixels, int width,
                                             int height, const std::optional<XorMark>& mark,
                                             std::optional<std::span<const PixelBox>> look_in) {
  changed_.clear();
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  if (width <= 0 || height <= 0 || pixels.size() < w * static_cast<std::size_t>(height)) {
    return changed_;
  }
  // The mark's box within the page, if any of it is.
  std::optional<PixelBox> marked;
  if (mark) {
    const PixelBox m{std::max(mark->box.x1, 0), std::max(mark->box.y1, 0),
                     std::min(mark->box.x2, width - 1), std::min(mark->box.y2, height - 1)};
    if (m.x1 <= m.x2 && m.y1 <= m.y2) marked = m;
  }
  const auto row_of = [&](int y) -> const std::uint8_t* {
    const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * w;
    if (!marked || y < marked->y1 || y > marked->y2) return row;
    marked_row_.assign(row, row + w);
    xor_row(marked_row_.data(), marked->x1, marked->x2, mark->colour);
    return marked_row_.data();
  };
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    shown_.resize(w * static_cast<std::size_t>(height));
    runs_.clear();
    for (int y = 0; y < height; ++y) {
      std::memcpy(shown_.data() + static_cast<std::size_t>(y) * w, row_of(y), w);
      runs_.push_back({y, 0, width - 1});
    }
    changed_.push_back({0, 0, width - 1, height - 1});
    box_runs_.assign(1, {0, runs_.size()});
    last_marked_ = marked;
    return changed_;
  }
  runs_.clear();
  box_runs_.clear();
  choose_columns(look_in, marked);
  last_marked_ = marked;
  const std::size_t word_count = (w + kWordPixels - 1) / kWordPixels;
  band_words_.resize((word_count + 63) / 64);
  for (int top = 0; top < height; top += kBandRows) {
    std::fill(band_words_.begin(), band_words_.end(), 0);
    band_runs_.clear();
    int first = -1;
    int last = -1;
    for (int y = top; y < std::min(height, top + kBandRows); ++y) {
      const auto at = static_cast<std::size_t>(y);
      if (from_[at] > to_[at] ||
          !take_row(row_of(y), shown_.data() + at * w, y, from_[at], to_[at], band_words_)) {
        continue;
      }
      if (first < 0) first = y;
      last = y;
    }
    if (first >= 0) add_band(band_words_, first, last);
  }
  join_when_mostly_covered();
  return changed_;
}

void ShownPage::choose_columns(const std::optional<std::span<const PixelBox>>& look_in,
                               const std::optional<PixelBox>& marked) {
  const auto rows = static_cast<std::size_t>(height_);
  if (!look_in) {
    from_.assign(rows, 0);
    to_.assign(rows, width_ - 1);
    return;
  }
  from_.assign(rows, width_);
  to_.assign(rows, -1);
  const auto widen = [&](const PixelBox& b) {
    const int x1 = std::max(b.x1, 0);
    const int x2 = std::min(b.x2, width_ - 1);
    if (x1 > x2) return;
    for (int y = std::max(b.y1, 0); y <= std::min(b.y2, height_ - 1); ++y) {
      const auto at = static_cast<std::size_t>(y);
      from_[at] = std::min(from_[at], x1);
      to_[at] = std::max(to_[at], x2);
    }
  };
  for (const PixelBox& b : *look_in) widen(b);
  // Where the mark was and is, the pixels shown change without the page's.
  if (last_marked_) widen(*last_marked_);
  if (marked) widen(*marked);
}

bool ShownPage::take_row(const std::uint8_t* now, std::uint8_t* shown, int y, int from, int to,
                         std::vector<std::uint64_t>& words) {
  const auto w = static_cast<std::size_t>(width_);
  // Whole words from the one that holds `from` to the one that holds `to`.
  const std::size_t first = static_cast<std::size_t>(from) / kWordPixels;
  const std::size_t begin = first * kWordPixels;
  const std::size_t end =
      std::min(w, (static_cast<std::size_t>(to) / kWordPixels + 1) * kWordPixels);
  if (std::memcmp(now + begin, shown + begin, end - begin) == 0) return false;
  // Runs of words that differ, from the first pixel that differs in the first word to the last
  // one in the last word.
  std::size_t last_word = 0;
  const auto differs = [&](std::size_t k, int low, int high) {
    words[k / 64] |= 1ULL << (k % 64);
    const auto x1 = static_cast<int>(k * kWordPixels) + low;
    const auto x2 = static_cast<int>(k * kWordPixels) + high;
    if (!band_runs_.empty() && band_runs_.back().y == y && last_word + 1 == k) {
      band_runs_.back().x2 = x2;
    } else {
      band_runs_.push_back({y, x1, x2});
    }
    last_word = k;
  };
  const std::size_t whole_words = end / kWordPixels;
  for (std::size_t k = first; k < whole_words; ++k) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, now + k * kWordPixels, sizeof a);
    std::memcpy(&b, shown + k * kWordPixels, sizeof b);
    if (a == b) continue;
    // The pixels in memory order: the first one is the low byte on a little-endian machine.
    const std::uint64_t bits = a ^ b;
    const bool little = std::endian::native == std::endian::little;
    const int low = (little ? std::countr_zero(bits) : std::countl_zero(bits)) / 8;
    const int high =
        kWordPixels - 1 - (little ? std::countl_zero(bits) : std::countr_zero(bits)) / 8;
    differs(k, low, high);
  }
  // A last word cut short by the row's end, pixel by pixel.
  int low = -1;
  int high = -1;
  for (std::size_t x = whole_words * kWordPixels; x < end; ++x) {
    if (now[x] == shown[x]) continue;
    const auto in_word = static_cast<int>(x - whole_words * kWordPixels);
    if (low < 0) low = in_word;
    high = in_word;
  }
  if (low >= 0) differs(whole_words, low, high);
  std::memcpy(shown + begin, now + begin, end - begin);
  return true;
}

void ShownPage::add_band(const std::vector<std::uint64_t>& words, int first_row, int last_row) {
  // Each box with the runs of the band that lie in it, row by row.
  const auto push = [&](int first_word, int last_word) {
    const PixelBox box{first_word * kWordPixels, first_row,
                       std::min(width_ - 1, last_word * kWordPixels + kWordPixels - 1), last_row};
    changed_.push_back(box);
    const std::size_t start = runs_.size();
    for (const PixelRun& run : band_runs_) {
      if (run.x1 >= box.x1 && run.x2 <= box.x2) runs_.push_back(run);
    }
    box_runs_.push_back({start, runs_.size() - start});
  };
  int run_first = -1;
  int run_last = -1;
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::uint64_t bits = words[i]; bits != 0; bits &= bits - 1) {
      const int k = static_cast<int>(i * 64) + std::countr_zero(bits);
      if (run_first >= 0 && k == run_last + 1) {
        run_last = k;
        continue;
      }
      if (run_first >= 0) push(run_first, run_last);
      run_first = run_last = k;
    }
  }
  if (run_first >= 0) push(run_first, run_last);
}

void ShownPage::join_when_mostly_covered() {
  if (changed_.size() < 2) return;
  PixelBox around = changed_.front();
  long long covered = 0;
  for (const PixelBox& b : changed_) {
    around = {std::min(around.x1, b.x1), std::min(around.y1, b.y1), std::max(around.x2, b.x2),
              std::max(around.y2, b.y2)};
    covered += area_of(b);
  }
  if (changed_.size() > kMostBoxes ||
      covered * kJoinedShareDenominator >= area_of(around) * kJoinedShareNumerator) {
    changed_.assign(1, around);
    std::sort(runs_.begin(), runs_.end(), [](const PixelRun& a, const PixelRun& b) {
      return a.y != b.y ? a.y < b.y : a.x1 < b.x1;
    });
    box_runs_.assign(1, {0, runs_.size()});
  }
}

}  // namespace kovir
