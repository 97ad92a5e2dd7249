#include "platform/imaging/sharp_scaling.h"

#include <algorithm>
#include <exception>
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
      rows_(sharp_taps(page_height, screen_height)) {}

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

void SharpScaler::scale_page_row(const std::uint8_t* page,
                                 const std::array<std::uint32_t, 16>& colours, int page_row,
                                 ScreenRect rect, std::vector<std::uint32_t>& out) const {
  out.resize(static_cast<std::size_t>(rect.width));
  const std::uint8_t* row = page + static_cast<std::size_t>(page_row) * page_width_;
  for (int i = 0; i < rect.width; ++i) {
    const SharpTap& tap = columns_[static_cast<std::size_t>(rect.x) + static_cast<std::size_t>(i)];
    const std::uint32_t a = colours[row[tap.first] & 15];
    out[static_cast<std::size_t>(i)] =
        tap.next_weight == 0 ? a
                             : mix_colours(a, colours[row[tap.first + 1] & 15], tap.next_weight);
  }
}

void SharpScaler::scale(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
                        ScreenRect rect, std::uint32_t* out, int pitch_px, int threads) const {
  rect.width = std::clamp(rect.width, 0, screen_width() - rect.x);
  rect.height = std::clamp(rect.height, 0, screen_height() - rect.y);
  const long long pixels = static_cast<long long>(rect.width) * rect.height;
  const int bands = static_cast<int>(
      std::clamp<long long>(std::min<long long>(pixels / kPixelsWorthAThread, rect.height / 16), 1,
                            std::max(threads, 1)));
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
    const auto draw = [this, page, &colours, part, part_out, pitch_px, &failure] {
      try {
        scale_band(page, colours, part, part_out, pitch_px);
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

void SharpScaler::scale_band(const std::uint8_t* page, const std::array<std::uint32_t, 16>& colours,
                             ScreenRect rect, std::uint32_t* out, int pitch_px) const {
  // Two page rows scaled across, reused from one screen row to the next (the rows go down, so
  // the older one is free).
  std::array<std::vector<std::uint32_t>, 2> scaled_rows;
  std::array<int, 2> scaled_row_of{-1, -1};
  const auto scaled = [&](int page_row) -> const std::vector<std::uint32_t>& {
    for (std::size_t k = 0; k < 2; ++k) {
      if (scaled_row_of[k] == page_row) return scaled_rows[k];
    }
    const std::size_t k = scaled_row_of[0] < scaled_row_of[1] ? 0 : 1;
    scale_page_row(page, colours, page_row, rect, scaled_rows[k]);
    scaled_row_of[k] = page_row;
    return scaled_rows[k];
  };
  for (int j = 0; j < rect.height; ++j) {
    const SharpTap& tap = rows_[static_cast<std::size_t>(rect.y) + static_cast<std::size_t>(j)];
    std::uint32_t* line = out + static_cast<std::ptrdiff_t>(j) * pitch_px;
    const std::vector<std::uint32_t>& upper = scaled(tap.first);
    if (tap.next_weight == 0) {
      std::copy(upper.begin(), upper.end(), line);
      continue;
    }
    const std::vector<std::uint32_t>& lower = scaled(tap.first + 1);
    for (int i = 0; i < rect.width; ++i) {
      line[i] = mix_colours(upper[static_cast<std::size_t>(i)], lower[static_cast<std::size_t>(i)],
                            tap.next_weight);
    }
  }
}

}  // namespace kovir
