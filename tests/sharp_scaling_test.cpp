#include "platform/imaging/sharp_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kovir {
namespace {

// Every page pixel covers the same part of the screen within one screen pixel, and a screen
// pixel mixes two page pixels only where their edge crosses it, by how much each covers.
TEST(SharpTaps, EveryPagePixelTakesItsShareOfTheScreen) {
  struct Case {
    int page_px;
    int screen_px;
  };
  for (const Case c : {Case{640, 960}, Case{640, 800}, Case{350, 720}, Case{350, 600},
                       Case{350, 960}, Case{200, 960}, Case{640, 1280}, Case{640, 640}}) {
    const std::vector<SharpTap> taps = sharp_taps(c.page_px, c.screen_px);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.screen_px));
    std::vector<double> share(static_cast<std::size_t>(c.page_px), 0.0);
    for (int j = 0; j < c.screen_px; ++j) {
      const SharpTap& t = taps[static_cast<std::size_t>(j)];
      ASSERT_GE(t.first, 0);
      ASSERT_LT(t.first + (t.next_weight > 0 ? 1 : 0), c.page_px);
      // The edge after page pixel `first` lies inside screen pixel j when it mixes.
      if (t.next_weight > 0) {
        const double edge = (t.first + 1.0) * c.screen_px / c.page_px;
        EXPECT_GT(edge, static_cast<double>(j))
            << c.page_px << " to " << c.screen_px << " at " << j;
        EXPECT_LT(edge, j + 1.0) << c.page_px << " to " << c.screen_px << " at " << j;
        EXPECT_NEAR(t.next_weight / 256.0, j + 1.0 - edge, 1.0 / 256) << "at " << j;
      }
      share[static_cast<std::size_t>(t.first)] += 1 - t.next_weight / 256.0;
      if (t.next_weight > 0) share[static_cast<std::size_t>(t.first) + 1] += t.next_weight / 256.0;
    }
    const double exact = static_cast<double>(c.screen_px) / c.page_px;
    for (std::size_t i = 0; i < share.size(); ++i) {
      EXPECT_NEAR(share[i], exact, 0.01) << c.page_px << " to " << c.screen_px << ", pixel " << i;
    }
  }
}

// A part of the screen drawn on its own equals the same part of the whole screen drawn at once,
// so that presenting only what changed shows what a whole present would.
TEST(SharpScaler, APartDrawnAloneMatchesTheWhole) {
  constexpr int kW = 64;
  constexpr int kH = 35;
  std::vector<std::uint8_t> page(kW * kH);
  for (std::size_t i = 0; i < page.size(); ++i)
    page[i] = static_cast<std::uint8_t>((i * 7 + i / kW) % 16);
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t c = 0; c < 16; ++c)
    colours[c] = 0xFF000000U | static_cast<std::uint32_t>(c * 0x0F0E0D);
  SharpScaler scaler(kW, kH, 100, 75);
  std::vector<std::uint32_t> whole(100 * 75);
  scaler.scale(page.data(), colours, {0, 0, 100, 75}, whole.data(), 100);
  const ScreenRect part = scaler.screen_rect_of(10, 5, 20, 9);
  EXPECT_LE(part.x, 10 * 100 / kW);
  EXPECT_GE(part.x + part.width, 21 * 100 / kW);
  std::vector<std::uint32_t> alone(static_cast<std::size_t>(part.width * part.height));
  scaler.scale(page.data(), colours, part, alone.data(), part.width);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      ASSERT_EQ(alone[static_cast<std::size_t>(y * part.width + x)],
                whole[static_cast<std::size_t>((part.y + y) * 100 + part.x + x)])
          << "screen pixel (" << part.x + x << ", " << part.y + y << ")";
    }
  }
}

// A large rect drawn in bands on several threads gives the pixels that one thread gives, also
// for a rect that starts inside the screen and ends on a mixed row.
TEST(SharpScaler, BandsOnSeveralThreadsDrawTheSamePixels) {
  constexpr int kW = 640;
  constexpr int kH = 350;
  std::vector<std::uint8_t> page(kW * kH);
  for (std::size_t i = 0; i < page.size(); ++i)
    page[i] = static_cast<std::uint8_t>((i * 13 + i / kW * 5) % 16);
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t c = 0; c < 16; ++c)
    colours[c] = 0xFF000000U | static_cast<std::uint32_t>(c * 0x0B0C0D);
  const SharpScaler scaler(kW, kH, 1280, 960);
  for (const ScreenRect rect : {ScreenRect{0, 0, 1280, 960}, ScreenRect{3, 101, 1201, 800}}) {
    ASSERT_GT(static_cast<long long>(rect.width) * rect.height,
              2LL * SharpScaler::kPixelsWorthAThread);
    std::vector<std::uint32_t> alone(static_cast<std::size_t>(rect.width * rect.height));
    std::vector<std::uint32_t> banded(alone.size(), 0xDEADBEEFU);
    scaler.scale(page.data(), colours, rect, alone.data(), rect.width, 1);
    scaler.scale(page.data(), colours, rect, banded.data(), rect.width, 4);
    ASSERT_EQ(banded, alone) << "rect at (" << rect.x << ", " << rect.y << ")";
  }
}

// Drawing again only what changed page pixels take part in, over a screen that showed the page
// before, gives the screen that a whole scaling of the changed page gives: runs at the page's
// edges, on rows next to each other and alone, on screens more and less than twice the page's
// height and of no whole ratio.
TEST(SharpScaler, RunsDrawnOverTheOldScreenGiveTheWholeNewOne) {
  constexpr int kW = 64;
  constexpr int kH = 35;
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t c = 0; c < 16; ++c)
    colours[c] = 0xFF000000U | static_cast<std::uint32_t>(c * 0x0F0E0D);
  struct Size {
    int width;
    int height;
  };
  for (const Size size : {Size{115, 86}, Size{160, 120}, Size{64, 48}, Size{301, 199}}) {
    const SharpScaler scaler(kW, kH, size.width, size.height);
    for (unsigned seed = 0; seed < 20; ++seed) {
      std::vector<std::uint8_t> page(kW * kH);
      for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>((i * 7 + i / kW + seed) % 16);
      std::vector<std::uint32_t> screen(static_cast<std::size_t>(size.width * size.height));
      scaler.scale(page.data(), colours, {0, 0, size.width, size.height}, screen.data(),
                   size.width);
      // Runs on rows 0, 1, a middle row and the last, at both edges.
      std::vector<PixelRun> runs = {
          {0, 0, 3}, {0, 10, 10}, {1, 5, 20}, {17, 60, 63}, {kH - 1, 0, kW - 1}};
      if (seed % 2 == 1) runs.insert(runs.begin() + 3, PixelRun{16, static_cast<int>(seed), 40});
      for (const PixelRun& run : runs) {
        for (int x = run.x1; x <= run.x2; ++x) {
          auto& p = page[static_cast<std::size_t>(run.y * kW + x)];
          p = static_cast<std::uint8_t>((p + 5 + seed) % 16);
        }
      }
      SharpScaler::Workspace workspace;
      scaler.scale_runs(page.data(), colours, runs, screen.data(), size.width, workspace);
      std::vector<std::uint32_t> whole(screen.size());
      scaler.scale(page.data(), colours, {0, 0, size.width, size.height}, whole.data(), size.width);
      ASSERT_EQ(screen, whole) << size.width << " x " << size.height << ", seed " << seed;
    }
  }
}

TEST(SharpScaler, MixesEachChannelByItsWeight) {
  EXPECT_EQ(mix_colours(0xFF000000U, 0xFFFFFFFFU, 128), 0xFF7F7F7FU);
  EXPECT_EQ(mix_colours(0x00FF5500U, 0x0000AAFFU, 0), 0x00FF5500U);
  EXPECT_EQ(mix_colours(0x00FF0000U, 0x000000FFU, 64), 0x00BF003FU);
}

}  // namespace
}  // namespace kovir

namespace kovir {
namespace {

// The opening size: 90 % of the usable area at 4:3, a whole multiple of 640 x 480 when one is
// within 5 % of that, never below 640 x 480.
TEST(OpeningSize, MostOfTheDesktopAt4To3) {
  const struct {
    int usable_width, usable_height, width, height;
  } cases[] = {
      {1366, 768, 920, 690},    {1366, 740, 888, 666},   {1280, 1024, 1152, 864},
      {1920, 1080, 1280, 960},  {1920, 1050, 1260, 945}, {2560, 1440, 1728, 1296},
      {3840, 2160, 2560, 1920}, {800, 600, 720, 540},    {640, 480, 640, 480},
      {320, 200, 640, 480},     {1440, 1080, 1280, 960}, {4000, 800, 960, 720},
  };
  for (const auto& c : cases) {
    const WindowSize size = opening_size(c.usable_width, c.usable_height);
    EXPECT_EQ(size.width, c.width) << c.usable_width << " x " << c.usable_height;
    EXPECT_EQ(size.height, c.height) << c.usable_width << " x " << c.usable_height;
    EXPECT_EQ(size.width * 3, size.height * 4);
  }
}

}  // namespace
}  // namespace kovir
