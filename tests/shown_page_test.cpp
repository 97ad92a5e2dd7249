#include "platform/imaging/shown_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/files/console_fonts.h"
#include "platform/imaging/sharp_scaling.h"
#include "shell/page.h"

namespace kovir {
namespace {

constexpr int kW = 640;
constexpr int kH = 350;

std::vector<std::uint8_t> noise(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> pixels(std::size_t{kW} * kH);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(random() % 16);
  return pixels;
}

bool inside(const PixelBox& b, int x, int y) {
  return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
}

TEST(ShownPage, TheFirstTakeAForgetAndAnotherSizeTellTheWholePage) {
  ShownPage shown;
  const std::vector<std::uint8_t> pixels = noise(1);
  const auto whole = [](const std::vector<PixelBox>& boxes, int w, int h) {
    return boxes.size() == 1 && boxes[0].x1 == 0 && boxes[0].y1 == 0 && boxes[0].x2 == w - 1 &&
           boxes[0].y2 == h - 1;
  };
  EXPECT_TRUE(whole(shown.take(pixels, kW, kH, std::nullopt), kW, kH));
  EXPECT_TRUE(shown.take(pixels, kW, kH, std::nullopt).empty());
  shown.forget();
  EXPECT_TRUE(whole(shown.take(pixels, kW, kH, std::nullopt), kW, kH));
  EXPECT_TRUE(whole(shown.take(pixels, 320, 200, std::nullopt), 320, 200));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 320 * 200, shown.pixels()));
}

// Every changed pixel lies in a box and in one of that box's runs, whose first and last pixels
// changed; the runs go by row and then by column; nothing else is told; the pixels taken are
// the new ones. Changes of single pixels, of runs across words and of whole rows, near the
// page's edges too.
TEST(ShownPage, BoxesAndTheirRunsHoldEveryChangedPixel) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    ShownPage shown;
    std::vector<std::uint8_t> before = noise(seed);
    shown.take(before, kW, kH, std::nullopt);
    std::vector<std::uint8_t> now = before;
    std::mt19937 random(seed * 77);
    const int changes = static_cast<int>(random() % 300) + 1;
    for (int k = 0; k < changes; ++k) {
      const int y = static_cast<int>(random() % kH);
      const int x = static_cast<int>(random() % kW);
      const int length = k % 7 == 0 ? static_cast<int>(random() % 60) + 1 : 1;
      for (int i = x; i < std::min(kW, x + length); ++i) {
        auto& p = now[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(i)];
        p = static_cast<std::uint8_t>((p + 1 + random() % 15) % 16);
      }
    }
    if (seed == 3) std::fill(now.begin(), now.begin() + kW, std::uint8_t{9});  // a whole row
    const std::vector<PixelBox> boxes = shown.take(now, kW, kH, std::nullopt);
    ASSERT_TRUE(std::equal(now.begin(), now.end(), shown.pixels())) << "seed " << seed;
    std::vector<int> found(now.size(), 0);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      const std::span<const PixelRun> runs = shown.runs_of(b);
      for (std::size_t r = 0; r < runs.size(); ++r) {
        const PixelRun& run = runs[r];
        if (r > 0) {
          const PixelRun& last = runs[r - 1];
          ASSERT_TRUE(run.y > last.y || (run.y == last.y && run.x1 > last.x2)) << "order";
        }
        ASSERT_TRUE(inside(boxes[b], run.x1, run.y) && inside(boxes[b], run.x2, run.y));
        const auto at = [&](int x) { return static_cast<std::size_t>(run.y) * kW + x; };
        EXPECT_NE(now[at(run.x1)], before[at(run.x1)]) << "a run starts where nothing changed";
        EXPECT_NE(now[at(run.x2)], before[at(run.x2)]) << "a run ends where nothing changed";
        for (int x = run.x1; x <= run.x2; ++x) ++found[at(x)];
      }
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] != before[i]) {
        ASSERT_EQ(found[i], 1) << "seed " << seed << ", pixel " << i % kW << ", " << i / kW;
      }
    }
  }
}

// The cursor's underline is taken as part of what shows; where it was and where it is now are
// told when it moves, blinks off or on.
TEST(ShownPage, TheMarkShowsAndIsToldWhereItWasAndIs) {
  ShownPage shown;
  const std::vector<std::uint8_t> pixels = noise(5);
  const XorMark first{{80, 54, 87, 55}, 14};
  const XorMark second{{160, 110, 167, 111}, 14};
  shown.take(pixels, kW, kH, first);
  EXPECT_EQ(shown.pixels()[54 * kW + 80], (pixels[54 * kW + 80] ^ 14) & 15);
  const auto covers = [](const std::vector<PixelBox>& boxes, const PixelBox& mark) {
    for (int y = mark.y1; y <= mark.y2; ++y) {
      for (int x = mark.x1; x <= mark.x2; ++x) {
        if (std::none_of(boxes.begin(), boxes.end(),
                         [&](const PixelBox& b) { return inside(b, x, y); })) {
          return false;
        }
      }
    }
    return true;
  };
  const std::vector<PixelBox> moved = shown.take(pixels, kW, kH, second, std::span<PixelBox>());
  EXPECT_TRUE(covers(moved, first.box));
  EXPECT_TRUE(covers(moved, second.box));
  const std::vector<PixelBox> off = shown.take(pixels, kW, kH, std::nullopt, std::span<PixelBox>());
  EXPECT_TRUE(covers(off, second.box));
  EXPECT_FALSE(covers(off, first.box));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), shown.pixels()));
}

// Frames of an animation drawn into a page and shown a part at a time, as the window shows them
// (looking only where the page was drawn in, drawing only what the changed pixels take part
// in), leave the screen as a whole scaling of the page shows it, frame after frame: rings of
// circles in a region, a prompt written again, a cursor that moves and blinks, a scroll. On
// screens of the window's shapes, and on one less than twice the page's height.
TEST(ShownPage, PartsShownFrameByFrameKeepTheWholePagesPixels) {
  struct Size {
    int width;
    int height;
  };
  // Screens of every class: below twice the page's height (no screen row lies wholly in each
  // page row, so whole rects are drawn), of no whole ratio, one column a page column, whole
  // multiples across and down.
  for (const Size size : {Size{1152, 864}, Size{800, 600}, Size{1283, 962}, Size{640, 480},
                          Size{640, 700}, Size{960, 720}, Size{1920, 1440}, Size{2560, 1400}}) {
    Page page{large_console_font(), small_console_font()};
    std::mt19937 random(size.width);
    for (int y = 0; y < kH; y += 2) page.line(0, y, kW - 1, y + 40, 1 + y % 15);
    page.box(109, 94, 511, 276, 14);
    ASSERT_TRUE(page.set_region({110, 95, 510, 275}));
    const SharpScaler scaler(kW, kH, size.width, size.height);
    std::array<std::uint32_t, 16> colours{};
    for (int c = 0; c < 16; ++c) colours[static_cast<std::size_t>(c)] = page.rgb_of(c);
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(size.width) *
                                      static_cast<std::size_t>(size.height));
    std::vector<std::uint32_t> whole(screen.size());
    ShownPage shown;
    SharpScaler::Workspace workspace;
    shown.take(page.pixels(), kW, kH, std::nullopt);
    scaler.scale(shown.pixels(), colours, {0, 0, size.width, size.height}, screen.data(),
                 size.width, workspace);
    std::uint64_t shown_changes = page.change_count();
    std::vector<PixelBox> drawn_in;
    for (int frame = 0; frame < 40; ++frame) {
      const int radius = static_cast<int>(random() % 50) + 1;
      const int colour = static_cast<int>(random() % 15) + 1;
      const double cx = static_cast<double>(random() % 700) - 30;
      const double cy = static_cast<double>(random() % 300) - 30;
      for (double t = 0; t <= 6.28; t += 0.09) {
        const int x = static_cast<int>(std::lround(100 * std::sin(t) + cx));
        const int y = static_cast<int>(std::lround(80 * std::cos(t) + cy));
        page.point(x, y, colour);
        page.circle(x, y, radius, colour);
      }
      // A box of one colour anywhere on the page, also across its edges, once the region is
      // left: what the rings leave is drawn over as any other drawing is.
      if (frame % 3 == 0) {
        page.remove_region();
        const int x1 = static_cast<int>(random() % (kW + 20)) - 10;
        const int y1 = static_cast<int>(random() % (kH + 20)) - 10;
        page.fill_box(x1, y1, x1 + static_cast<int>(random() % 120),
                      y1 + static_cast<int>(random() % 60), static_cast<int>(random() % 16));
        ASSERT_TRUE(page.set_region({110, 95, 510, 275}));
      }
      page.paint_cell(14, 28 + frame % 20, static_cast<unsigned char>('A' + frame % 3), 14);
      if (frame == 30) {
        page.remove_region();
        page.scroll_up_one_row();
        ASSERT_TRUE(page.set_region({110, 95, 510, 275}));
      }
      std::optional<XorMark> cursor;
      if (frame % 4 != 3) cursor = XorMark{{8 * (frame % 9), 320, 8 * (frame % 9) + 7, 321}, 15};
      drawn_in.clear();
      for (int band = 0; band < page.change_bands(); ++band) {
        const PixelBox box = page.changed_in_band(band, shown_changes);
        if (box.x1 <= box.x2) drawn_in.push_back(box);
      }
      const std::vector<PixelBox>& changed = shown.take(page.pixels(), kW, kH, cursor, drawn_in);
      shown_changes = page.change_count();
      for (std::size_t b = 0; b < changed.size(); ++b) {
        scaler.scale_runs(shown.pixels(), colours, shown.runs_of(b), screen.data(), size.width,
                          workspace);
      }
      scaler.scale(shown.pixels(), colours, {0, 0, size.width, size.height}, whole.data(),
                   size.width);
      ASSERT_EQ(screen, whole) << size.width << " x " << size.height << ", frame " << frame;
    }
  }
}

}  // namespace
}  // namespace kovir
