#include "platform/imaging/sharp_scaling.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <system_error>
#include <thread>

namespace kovir {

namespace {
constexpr int kUnitWidth = 640;  // the smallest window, and the whole multiples preferred
constexpr int kUnitHeight = 480;
constexpr double kOpeningShare = 0.9;
constexpr double kWholeMultipleNearness = 0.95;
}  // namespace

WindowSize opening_size(int usable_width, int usable_height) {
  const int fit_width = static_cast<int>(
      std::min(kOpeningShare * usable_width, kOpeningShare * usable_height * 4 / 3));
  const int width = std::max(kUnitWidth, fit_width / 4 * 4);
  const int multiple = width / kUnitWidth;
  if (kUnitWidth * multiple >= kWholeMultipleNearness * width) {
    return {kUnitWidth * multiple, kUnitHeight * multiple};
  }
  return {width, width / 4 * 3};
}

std::vector<SharpTap> sharp_taps(int page_px, int screen_px) {
  // Screen pixel j spans [j * page_px, (j + 1) * page_px) in units of 1 / screen_px page pixel.
  std::vector<SharpTap> taps(static_cast<std::size_t>(std::max(screen_px, 0)));
  const long long n = page_px;
  const long long m = screen_px;
  for (long long j = 0; j < m; ++j) {
    const long long start = j * n;
    const long long end = start + n;
    const long long first = std::min(start / m, n - 1);
    const long long edge = (first + 1) * m;
    SharpTap& tap = taps[static_cast<std::size_t>(j)];
    tap.first = static_cast<int>(first);
    if (end > edge && first + 1 < n) {
      // The part of this screen pixel beyond the edge, in 256ths, rounded to nearest.
      tap.next_weight =
          static_cast<int>(std::clamp((std::min(end - edge, m) * 256 + n / 2) / n, 0LL, 256LL));
    }
  }
  return taps;
}

SharpScaler::SharpScaler(int page_width, int page_height, int screen_width, int screen_height)
    : page_width_(page_width),
      page_height_(page_height),
      columns_(sharp_taps(page_width, screen_width)),
      rows_(sharp_taps(page_height, screen_height)) {
  column_taps_.reserve(columns_.size());
  column_pairs_.reserve(columns_.size());
  for (const SharpTap& tap : columns_) {
    const auto weight = static_cast<std::uint32_t>(tap.next_weight);
    auto slot = std::find(column_weights_.begin(), column_weights_.end(), weight);
    if (slot == column_weights_.end()) slot = column_weights_.insert(slot, weight);
    const auto first = static_cast<std::uint32_t>(tap.first);
    column_taps_.push_back((weight > 0 ? first + 1 : first) << 16 | first);
    column_pairs_.push_back(static_cast<std::uint32_t>(slot - column_weights_.begin()) * 256);
  }
  column_spans_.reserve(static_cast<std::size_t>(std::max(page_width, 0)));
  for (int x = 0; x < page_width; ++x) {
    const ScreenRect rect = screen_rect_of(x, 0, x, 0);
    column_spans_.push_back({rect.x, rect.x + rect.width - 1});
  }
  // The first screen row that lies wholly in each page row, if every page row has one.
  copy_rows_.assign(static_cast<std::size_t>(std::max(page_height, 0)), -1);
  for (std::size_t j = rows_.size(); j-- > 0;) {
    if (rows_[j].next_weight == 0) {
      copy_rows_[static_cast<std::size_t>(rows_[j].first)] = static_cast<int>(j);
    }
  }
  every_row_copied_ = std::find(copy_rows_.begin(), copy_rows_.end(), -1) == copy_rows_.end();
  first_screen_rows_.assign(static_cast<std::size_t>(std::max(page_height, 0)) + 1,
                            static_cast<int>(rows_.size()));
  for (std::size_t j = rows_.size(); j-- > 0;) {
    first_screen_rows_[static_cast<std::size_t>(rows_[j].first)] = static_cast<int>(j);
  }
  // A page row that is no screen row's first (a page taller than its screen) starts where the
  // next one does.
  for (std::size_t r = first_screen_rows_.size() - 1; r-- > 0;) {
    first_screen_rows_[r] = std::min(first_screen_rows_[r], first_screen_rows_[r + 1]);
  }
}

ColumnSpan SharpScaler::columns_of(int x1, int x2) const {
  return {column_spans_[static_cast<std::size_t>(x1)].from,
          column_spans_[static_cast<std::size_t>(x2)].to};
}

ScreenRect SharpScaler::screen_rect_of(int x0, int y0, int x1, int y1) const {
  const auto span = [](int first, int last, int page_px, long long screen_px) {
    const long long from = static_cast<long long>(first) * screen_px / page_px;
    const long long to = ((static_cast<long long>(last) + 1) * screen_px + page_px - 1) / page_px;
    return std::pair<int, int>(static_cast<int>(std::max(0LL, from)),
                               static_cast<int>(std::min(screen_px, to)));
  };
  const auto [left, right] = span(x0, x1, page_width_, screen_width());
  const auto [top, bottom] = span(y0, y1, page_height_, screen_height());
  return {left, top, right - left, bottom - top};
}

ScreenRect SharpScaler::clipped(ScreenRect rect) const {
  rect.width = std::clamp(rect.width, 0, screen_width() - rect.x);
  rect.height = std::clamp(rect.height, 0, screen_height() - rect.y);
  return rect;
}

void SharpScaler::make_pairs(const std::array<std::uint32_t, 16>& colours,
                             Workspace& workspace) const {
  if (!workspace.pairs_.empty() && workspace.colours_ == colours &&
      workspace.weights_ == column_weights_) {
    return;
  }
  workspace.colours_ = colours;
  workspace.weights_ = column_weights_;
  workspace.pairs_.resize(column_weights_.size() * 256);
  std::uint32_t* pair = workspace.pairs_.data();
  for (const std::uint32_t weight : column_weights_) {
    for (const std::uint32_t first : colours) {
      for (const std::uint32_t second : colours) *pair++ = mix_colours(first, second, weight);
    }
  }
}

void SharpScaler::scale_page_row(const std::uint8_t* page, const std::uint32_t* pairs, int page_row,
                                 ScreenRect rect, std::uint32_t* out) const {
  const std::uint8_t* row = page + static_cast<std::size_t>(page_row) * page_width_;
  const std::uint32_t* taps = column_taps_.data() + rect.x;
  const std::uint32_t* starts = column_pairs_.data() + rect.x;
  for (int i = 0; i < rect.width; ++i) {
    const std::uint32_t tap = taps[i];
    // Colour indices are below 16; the mask keeps any other within the weight's pairs.
    const std::uint32_t pair = ((row[tap & 0xFFFFU] << 4) | row[tap >> 16]) & 0xFFU;
    out[i] = pairs[starts[i] + pair];
  }
}

namespace {
// Mixes two rows of colours into a third that neither overlaps, by the same weight across,
// channel by channel: (a * (256 - w) + b * w) / 256, which stays within 16 bits. In chunks of
// four pixels through arrays that nothing else points into, so that the compiler mixes a chunk
// in a few vector instructions; the last chunk overlaps the one before where the row is not a
// whole number of chunks (its pixels come out the same again).
void mix_chunk(const std::uint32_t* a, const std::uint32_t* b, std::uint16_t weight_b,
               std::uint32_t* out) {
  constexpr std::size_t kBytes = 16;
  std::array<std::uint8_t, kBytes> upper{};
  std::array<std::uint8_t, kBytes> lower{};
  std::memcpy(upper.data(), a, kBytes);
  std::memcpy(lower.data(), b, kBytes);
  const auto weight_a = static_cast<std::uint16_t>(256 - weight_b);
  for (std::size_t k = 0; k < kBytes; ++k) {
    upper[k] = static_cast<std::uint8_t>((upper[k] * weight_a + lower[k] * weight_b) >> 8);
  }
  std::memcpy(out, upper.data(), kBytes);
}

void mix_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight_b,
              std::uint32_t* out, std::size_t count) {
  constexpr std::size_t kChunk = 4;
  if (count < kChunk) {
    for (std::size_t i = 0; i < count; ++i) out[i] = mix_colours(a[i], b[i], weight_b);
    return;
  }
  const auto weight = static_cast<std::uint16_t>(weight_b);
  for (std::size_t i = 0; i + kChunk <= count; i += kChunk)
    mix_chunk(a + i, b + i, weight, out + i);
  if (count % kChunk != 0) {
    const std::size_t last = count - kChunk;
    mix_chunk(a + last, b + last, weight, out + last);
  }
}
}  // namespace

void SharpScaler::scale(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
                        ScreenRect rect, std::uint32_t* out, int pitch_px, int threads) const {
  Workspace workspace;
  scale(page, colours, rect, out, pitch_px, workspace, threads);
}

void SharpScaler::scale(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
                        ScreenRect rect, std::uint32_t* out, int pitch_px, Workspace& workspace,
                        int threads) const {
  rect = clipped(rect);
  if (rect.width <= 0 || rect.height <= 0) return;
  make_pairs(colours, workspace);
  const std::uint32_t* pairs = workspace.pairs_.data();
  const long long pixels = static_cast<long long>(rect.width) * rect.height;
  const int bands = static_cast<int>(
      std::clamp<long long>(std::min<long long>(pixels / kPixelsWorthAThread, rect.height / 16), 1,
                            std::max(threads, 1)));
  if (bands == 1) {
    scale_band(page, pairs, rect, out, pitch_px, workspace.rows_);
    return;
  }
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(bands - 1));
  // A failure in any band (memory for its rows) reaches the caller once every band has ended.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(bands));
  // Band 0 is drawn here, the others beside it; a band that cannot have its thread is drawn here.
  for (int band = bands - 1; band >= 0; --band) {
    const int top = rect.height * band / bands;
    const int bottom = rect.height * (band + 1) / bands;
    const ScreenRect part{rect.x, rect.y + top, rect.width, bottom - top};
    std::uint32_t* part_out = out + static_cast<std::ptrdiff_t>(top) * pitch_px;
    std::exception_ptr& failure = failures[static_cast<std::size_t>(band)];
    const auto draw = [this, page, pairs, part, part_out, pitch_px, &failure] {
      try {
        ScaledRows rows;
        scale_band(page, pairs, part, part_out, pitch_px, rows);
      } catch (...) {
        failure = std::current_exception();
      }
    };
    if (band > 0) {
      try {
        helpers.emplace_back(draw);
        continue;
      } catch (const std::system_error&) {
      }
    }
    draw();
  }
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void SharpScaler::scale_band(const std::uint8_t* page, const std::uint32_t* pairs, ScreenRect rect,
                             std::uint32_t* out, int pitch_px, ScaledRows& rows) const {
  const auto width = static_cast<std::size_t>(rect.width);
  for (std::vector<std::uint32_t>& scaled : rows) {
    if (scaled.size() < width) scaled.resize(width);
  }
  // The two page rows scaled across are reused from one screen row to the next (the rows go
  // down, so the older one is free).
  std::array<int, 2> scaled_row_of{-1, -1};
  const auto scaled = [&](int page_row) -> const std::uint32_t* {
    for (std::size_t k = 0; k < 2; ++k) {
      if (scaled_row_of[k] == page_row) return rows[k].data();
    }
    const std::size_t k = scaled_row_of[0] < scaled_row_of[1] ? 0 : 1;
    scale_page_row(page, pairs, page_row, rect, rows[k].data());
    scaled_row_of[k] = page_row;
    return rows[k].data();
  };
  for (int j = 0; j < rect.height; ++j) {
    const SharpTap& tap = rows_[static_cast<std::size_t>(rect.y) + static_cast<std::size_t>(j)];
    std::uint32_t* line = out + static_cast<std::ptrdiff_t>(j) * pitch_px;
    const std::uint32_t* upper = scaled(tap.first);
    if (tap.next_weight == 0) {
      std::copy(upper, upper + width, line);
    } else {
      mix_rows(upper, scaled(tap.first + 1), static_cast<std::uint32_t>(tap.next_weight), line,
               width);
    }
  }
}

void SharpScaler::scale_runs(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
                             std::span<const PixelRun> runs, std::uint32_t* out, int pitch_px,
                             Workspace& workspace) const {
  if (runs.empty() || columns_.empty()) return;
  const auto line = [&](int j) { return out + static_cast<std::ptrdiff_t>(j) * pitch_px; };
  if (!every_row_copied_) {
    // A screen less than about twice the page's height: the rect around the runs.
    int left = runs.front().x1;
    int right = runs.front().x2;
    for (const PixelRun& run : runs) {
      left = std::min(left, run.x1);
      right = std::max(right, run.x2);
    }
    const ScreenRect rect = screen_rect_of(left, runs.front().y, right, runs.back().y);
    scale(page, colours, rect, line(rect.y) + rect.x, pitch_px, workspace);
    return;
  }
  make_pairs(colours, workspace);
  const std::uint32_t* pairs = workspace.pairs_.data();
  // The screen columns that the runs of each row reach, row by row: `reached[k]` for the rows
  // from `reach_from[k]` on.
  std::vector<ColumnSpan>& reached = workspace.reached_;
  std::vector<std::size_t>& reach_from = workspace.reach_from_;
  reached.clear();
  reach_from.clear();
  const int first_row = runs.front().y;
  const int last_row = runs.back().y;
  std::size_t next = 0;
  for (int r = first_row; r <= last_row; ++r) {
    reach_from.push_back(reached.size());
    for (; next < runs.size() && runs[next].y == r; ++next) {
      const ColumnSpan span = columns_of(runs[next].x1, runs[next].x2);
      if (reached.size() > reach_from.back() && span.from <= reached.back().to + 1) {
        reached.back().to = std::max(reached.back().to, span.to);
      } else {
        reached.push_back(span);
      }
    }
  }
  reach_from.push_back(reached.size());
  const auto reach_of = [&](int r) {
    if (r < first_row || r > last_row) return std::span<const ColumnSpan>();
    const auto k = static_cast<std::size_t>(r - first_row);
    return std::span<const ColumnSpan>(reached).subspan(reach_from[k],
                                                        reach_from[k + 1] - reach_from[k]);
  };
  // A screen row that lies wholly in a page row holds that row scaled across: a changed page
  // row is scaled into the first such row where its runs reach and copied to the others. Then
  // the screen row that mixes the row above with it is made from the two rows' copies, where the
  // runs of either reach. Row by row, so that what is read back was just written.
  std::vector<ColumnSpan>& both = workspace.united_;
  for (int r = first_row; r <= last_row + 1; ++r) {
    if (r <= last_row) {
      const int copy = copy_rows_[static_cast<std::size_t>(r)];
      for (const ColumnSpan& span : reach_of(r)) {
        const int width = span.to - span.from + 1;
        std::uint32_t* scaled = line(copy) + span.from;
        scale_page_row(page, pairs, r, {span.from, 0, width, 1}, scaled);
        for (int j = copy + 1; j < first_screen_rows_[static_cast<std::size_t>(r) + 1]; ++j) {
          if (rows_[static_cast<std::size_t>(j)].next_weight == 0) {
            std::copy(scaled, scaled + width, line(j) + span.from);
          }
        }
      }
    }
    // The row that mixes r - 1 with r.
    if (r < 1 || r >= page_height_) continue;
    const int mixed = first_screen_rows_[static_cast<std::size_t>(r)] - 1;
    if (mixed < 0) continue;
    const SharpTap& tap = rows_[static_cast<std::size_t>(mixed)];
    if (tap.first != r - 1 || tap.next_weight == 0) continue;
    const std::span<const ColumnSpan> upper = reach_of(r - 1);
    const std::span<const ColumnSpan> lower = reach_of(r);
    both.resize(upper.size() + lower.size());
    std::merge(upper.begin(), upper.end(), lower.begin(), lower.end(), both.begin(),
               [](const ColumnSpan& x, const ColumnSpan& y) { return x.from < y.from; });
    const std::uint32_t* above = line(copy_rows_[static_cast<std::size_t>(r) - 1]);
    const std::uint32_t* below = line(copy_rows_[static_cast<std::size_t>(r)]);
    const auto weight = static_cast<std::uint32_t>(tap.next_weight);
    // The spans of the two rows may overlap: each column is mixed once.
    int done = -1;
    for (const ColumnSpan& span : both) {
      const int from = std::max(span.from, done + 1);
      if (from > span.to) continue;
      const int width = span.to - from + 1;
      mix_rows(above + from, below + from, weight, line(mixed) + from,
               static_cast<std::size_t>(width));
      done = span.to;
    }
  }
}

}  // namespace kovir
