#include "app/book/title_icon_svg.h"

#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "info/title_screen.h"
#include "platform/files/console_fonts.h"

namespace kovir {

namespace {

// A rectangle of page pixels of one colour, in the square's own coordinates.
struct ColourRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int colour = 0;
};

constexpr int kTitlePageColour = 11;
// The size the picture asks for where nothing else sets one; it scales to any other.
constexpr int kNominalSizePx = 256;

// The square's pixels of another colour than the page's, as rectangles: each row cut into runs
// of one colour, and a run that continues one of the row above (same columns, same colour) makes
// that rectangle taller, so the block letters' cells take one rectangle each.
std::vector<ColourRect> colour_rects(const Page& page, PixelBox square) {
  std::vector<ColourRect> rects;
  std::map<std::tuple<int, int, int>, std::size_t> open;  // (x, width, colour) -> rect, row above
  for (int y = square.y1; y <= square.y2; ++y) {
    std::map<std::tuple<int, int, int>, std::size_t> next;
    for (int x = square.x1; x <= square.x2;) {
      const int colour = page.pixel(x, y);
      int end = x + 1;
      while (end <= square.x2 && page.pixel(end, y) == colour) ++end;
      if (colour != kTitlePageColour) {
        const auto key = std::make_tuple(x - square.x1, end - x, colour);
        const auto above = open.find(key);
        if (above != open.end()) {
          ++rects[above->second].height;
          next[key] = above->second;
        } else {
          next[key] = rects.size();
          rects.push_back({x - square.x1, y - square.y1, end - x, 1, colour});
        }
      }
      x = end;
    }
    open = std::move(next);
  }
  return rects;
}

std::string hex_colour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFFU));
  return text;
}

}  // namespace

std::string title_icon_svg() {
  Page page(large_console_font(), small_console_font());
  page.fill_box(0, 0, page.width_px() - 1, page.height_px() - 1, kTitlePageColour);
  draw_block_letters(page);
  const PixelBox square = kLetterKSquare;
  const std::string width = std::to_string(square.x2 - square.x1 + 1);
  const std::string height = std::to_string(square.y2 - square.y1 + 1);
  const std::string size = std::to_string(kNominalSizePx);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" +
                    size + "\" viewBox=\"0 0 " + width + " " + height +
                    "\" preserveAspectRatio=\"none\" shape-rendering=\"crispEdges\">\n";
  svg += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" +
         hex_colour(page.rgb_of(kTitlePageColour)) + "\"/>\n";
  for (const ColourRect& r : colour_rects(page, square)) {
    svg += "<rect x=\"" + std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\" width=\"" +
           std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\" fill=\"" +
           hex_colour(page.rgb_of(r.colour)) + "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace kovir
