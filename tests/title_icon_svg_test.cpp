/*
 * Checks the icon's SVG by painting it into a grid of colours and comparing each one with the
 * title page that a replay session shows. A small reader finds the rectangles by text search,
 * takes their attributes as strings and paints them in document order, so a later rectangle covers
 * an earlier one. It reads just what this check needs: whole-number positions and sizes, and fills
 * written as # and six hex digits.
 */
#include "app/book/title_icon_svg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/title_screen.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

// The value of attribute `name` in an SVG element's attributes, or "" when it has none.
std::string attribute(const std::string& attributes, const std::string& name) {
  // The leading space keeps a search for "width" from matching the end of a longer name such as
  // "stroke-width".
  const std::string key = " " + name + "=\"";
  const std::size_t start = attributes.find(key);
  if (start == std::string::npos) return "";
  const std::size_t value = start + key.size();
  return attributes.substr(value, attributes.find('"', value) - value);
}

int number(const std::string& attributes, const std::string& name, int missing) {
  const std::string value = attribute(attributes, name);
  return value.empty() ? missing : std::stoi(value);
}

// A fill in another form gives the value of an unpainted cell, which six hex digits cannot reach;
// "#FF5555" gives 0xFF5555.
std::uint32_t fill(const std::string& attributes) {
  const std::string value = attribute(attributes, "fill");
  if (value.size() != 7 || value[0] != '#') return 0xFFFFFFFFU;
  return static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16));
}

// Paints the SVG's rectangles in their order on a grid of width x height colours, as any SVG
// renderer paints them at one user unit a pixel.
std::vector<std::uint32_t> painted(const std::string& svg, int width, int height) {
  std::vector<std::uint32_t> grid(static_cast<std::size_t>(width * height), 0xFFFFFFFFU);
  for (std::size_t at = svg.find("<rect "); at != std::string::npos;
       at = svg.find("<rect ", at + 1)) {
    // Offset 5 keeps the space after "<rect", without which attribute() would miss the first
    // attribute.
    const std::string attributes = svg.substr(at + 5, svg.find("/>", at) - at - 5);
    const int x = number(attributes, "x", 0);
    const int y = number(attributes, "y", 0);
    const int w = number(attributes, "width", -1);
    const int h = number(attributes, "height", -1);
    // A missing width or height reads as -1 and fails here; the test still goes on, so the loops
    // below clip at the right and bottom edges.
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
  // Both corners belong to the square: 10 to 19 would be 10 pixels.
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
  // Equal pixels alone would also pass for a square with no letter in it.
  EXPECT_GT(red, width * height / 4) << "the K's light red blocks fill much of the square";
}

}  // namespace
}  // namespace kovir
