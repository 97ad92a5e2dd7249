#include "app/title_icon_svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "info/title_screen.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

// The number in attribute `name` of an SVG element's attributes, or `missing` when it has none.
int attribute(const std::string& attributes, const std::string& name, int missing) {
  std::smatch m;
  const std::regex pattern("(^|\\s)" + name + "=\"([0-9]+)\"");
  return std::regex_search(attributes, m, pattern) ? std::stoi(m[2]) : missing;
}

std::uint32_t fill(const std::string& attributes) {
  std::smatch m;
  const std::regex pattern("fill=\"#([0-9a-f]{6})\"");
  return std::regex_search(attributes, m, pattern)
             ? static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16))
             : 0xFFFFFFFFU;
}

// Paints the SVG's rectangles in their order on a grid of width x height colours, as any SVG
// renderer paints them at one user unit a pixel.
std::vector<std::uint32_t> painted(const std::string& svg, int width, int height) {
  std::vector<std::uint32_t> grid(static_cast<std::size_t>(width * height), 0xFFFFFFFFU);
  const std::regex rect("<rect([^>]*)/>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
       ++it) {
    const std::string attributes = (*it)[1];
    const int x = attribute(attributes, "x", 0);
    const int y = attribute(attributes, "y", 0);
    const int w = attribute(attributes, "width", -1);
    const int h = attribute(attributes, "height", -1);
    EXPECT_TRUE(w > 0 && h > 0 && x + w <= width && y + h <= height) << attributes;
    for (int row = y; row < y + h && row < height; ++row) {
      for (int column = x; column < x + w && column < width; ++column)
        grid[static_cast<std::size_t>(row * width + column)] = fill(attributes);
    }
  }
  return grid;
}

TEST(TitleIconSvg, PaintsTheTitlePagesLetterKPixelForPixelOnASquare) {
  const std::string svg = title_icon_svg();
  const PixelBox square = kLetterKSquare;
  const int width = square.x2 - square.x1 + 1;
  const int height = square.y2 - square.y1 + 1;
  ASSERT_NE(svg.find("viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                     "\" preserveAspectRatio=\"none\""),
            std::string::npos)
      << "the page square, stretched as the window stretches the page";
  EXPECT_NE(svg.find("width=\"256\" height=\"256\""), std::string::npos) << "a square icon";

  ReplaySession s("");  // the title page as the program shows it
  const std::vector<std::uint32_t> grid = painted(svg, width, height);
  int red = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int colour = s.page().pixel(square.x1 + x, square.y1 + y);
      red += colour == 12 ? 1 : 0;
      ASSERT_EQ(grid[static_cast<std::size_t>(y * width + x)], s.page().rgb_of(colour))
          << "page pixel (" << square.x1 + x << ", " << square.y1 + y << ")";
    }
  }
  EXPECT_GT(red, width * height / 4) << "the K's light red blocks fill much of the square";
}

}  // namespace
}  // namespace kovir
