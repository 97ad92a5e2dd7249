#include "app/book/layout_svg.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/files/console_fonts.h"
#include "presentation/layout_drawing.h"
#include "shell/numbers.h"
#include "shell/page.h"

namespace kovir {

namespace {

constexpr int kFrameColour = 14;
constexpr int kMaxDepartment = 15;

// The colours as a page of the layout screens shows them: the default palette, colour 0 shown
// in the screens' background.
const Page& layout_page() {
  static const Page page = [] {
    Page p(large_console_font(), small_console_font());
    p.set_mode(PageMode::Large);
    p.set_background(kLayoutScreenBackground);
    return p;
  }();
  return page;
}

std::string number(float value) {
  return float_chars(value, FloatForm::Shortest);
}

// A unit square of department d (0: unused) at (x, y): its ring is the page's colour 0 round a
// department and yellow round an unused square, as the layout screens draw them. `quote` is the
// attributes' quotation mark.
std::string square(int d, const std::string& x, const std::string& y, char quote) {
  const auto attribute = [quote](const std::string& name, const std::string& value) {
    return " " + name + "=" + quote + value + quote;
  };
  const std::string ring = css_colour(d == 0 ? layout_frame_colour() : layout_colour(0));
  const std::string inside = css_colour(layout_colour(d));
  const float left = std::stof(x);
  const float top = std::stof(y);
  std::string text = "<rect" + attribute("x", x) + attribute("y", y) + attribute("width", "1") +
                     attribute("height", "1") + attribute("fill", ring) + "/><rect" +
                     attribute("x", number(left + 0.08F)) + attribute("y", number(top + 0.08F)) +
                     attribute("width", ".84") + attribute("height", ".84") +
                     attribute("fill", inside) + "/>";
  if (d != 0) {
    text += "<text" + attribute("x", number(left + 0.5F)) + attribute("y", number(top + 0.67F)) +
            attribute("font-size", ".46") + attribute("text-anchor", "middle") +
            attribute("fill", letter_colour(layout_colour(d))) + ">" +
            std::string(1, static_cast<char>(64 + d)) + "</text>";
  }
  return text;
}

std::string tile(int d) {
  return "<pattern id=\"t" + std::to_string(d) +
         "\" width=\"1\" height=\"1\" patternUnits=\"userSpaceOnUse\">" + square(d, "0", "0", '"') +
         "</pattern>";
}

// A directed unit edge of a department's outline, the department on its right (y runs down).
struct Edge {
  int x = 0;
  int y = 0;
  int dx = 0;
  int dy = 0;
  bool used = false;
  long key() const { return static_cast<long>(y) * 4096 + x; }
  long end_key() const { return static_cast<long>(y + dy) * 4096 + x + dx; }
};

void add_cell_edges(const Table<LayoutCell>& grid, GridSquares squares, int i, int j,
                    std::vector<Edge>& edges) {
  const int v = grid(i, j);
  const auto differs = [&](int r, int c) {
    return r < 1 || c < 1 || r > squares.rows || c > squares.columns || grid(r, c) != v;
  };
  const int x = j - 1;
  const int y = i - 1;
  if (differs(i - 1, j)) edges.push_back({x, y, 1, 0});
  if (differs(i, j + 1)) edges.push_back({x + 1, y, 0, 1});
  if (differs(i + 1, j)) edges.push_back({x + 1, y + 1, -1, 0});
  if (differs(i, j - 1)) edges.push_back({x, y + 1, 0, -1});
}

void append_int(std::string& text, int value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

// The loops of the edges, each from a corner, as straight runs.
std::string traced(std::vector<Edge>& edges) {
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.key() < b.key(); });
  const auto next_from = [&](long key) -> Edge* {
    auto it = std::lower_bound(edges.begin(), edges.end(), key,
                               [](const Edge& e, long k) { return e.key() < k; });
    for (; it != edges.end() && it->key() == key; ++it) {
      if (!it->used) return &*it;
    }
    return nullptr;
  };
  std::string path;
  for (Edge& first : edges) {
    if (first.used) continue;
    std::vector<const Edge*> loop;
    for (Edge* e = &first; e != nullptr; e = next_from(e->end_key())) {
      e->used = true;
      loop.push_back(e);
    }
    // From a corner, so that no straight run is split where the loop closes.
    std::size_t start = 0;
    while (start < loop.size() &&
           loop[start]->dx == loop[(start + loop.size() - 1) % loop.size()]->dx &&
           loop[start]->dy == loop[(start + loop.size() - 1) % loop.size()]->dy) {
      ++start;
    }
    start %= loop.size();
    path += 'M';
    append_int(path, loop[start]->x);
    path += ' ';
    append_int(path, loop[start]->y);
    for (std::size_t k = 0; k < loop.size();) {
      const Edge* e = loop[(start + k) % loop.size()];
      int run = 0;
      while (k < loop.size() && loop[(start + k) % loop.size()]->dx == e->dx &&
             loop[(start + k) % loop.size()]->dy == e->dy) {
        ++run;
        ++k;
      }
      if (k == loop.size()) break;  // the last run: the close draws it
      path += e->dx != 0 ? 'h' : 'v';
      append_int(path, run * (e->dx != 0 ? e->dx : e->dy));
    }
    path += 'z';
  }
  return path;
}

}  // namespace

std::uint32_t layout_colour(int d) {
  return layout_page().rgb_of(d);
}

std::uint32_t layout_frame_colour() {
  return layout_page().rgb_of(kFrameColour);
}

std::string letter_colour(std::uint32_t rgb) {
  const auto r = static_cast<int>(rgb >> 16 & 0xFF);
  const auto g = static_cast<int>(rgb >> 8 & 0xFF);
  const auto b = static_cast<int>(rgb & 0xFF);
  return 299 * r + 587 * g + 114 * b > 128000 ? "#000" : "#fff";
}

std::string css_colour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFU);
  return text;
}

std::string layout_tiles_svg(int departments) {
  std::string text = "<svg class=\"tiles\" width=\"0\" height=\"0\" aria-hidden=\"true\"><defs>";
  for (int d = 0; d <= std::min(departments, kMaxDepartment); ++d) text += tile(d);
  return text + "</defs></svg>\n";
}

std::vector<std::string> department_outlines(const Table<LayoutCell>& grid, GridSquares squares,
                                             int departments) {
  std::vector<std::vector<Edge>> edges(static_cast<std::size_t>(kMaxDepartment) + 1);
  for (int i = 1; i <= squares.rows; ++i) {
    for (int j = 1; j <= squares.columns; ++j) {
      add_cell_edges(grid, squares, i, j, edges[std::min<std::size_t>(grid(i, j), kMaxDepartment)]);
    }
  }
  std::vector<std::string> outlines;
  for (int d = 0; d <= std::min(departments, kMaxDepartment); ++d) {
    outlines.push_back(traced(edges[static_cast<std::size_t>(d)]));
  }
  return outlines;
}

std::string layout_svg(const Table<LayoutCell>& grid, float grid_columns, float grid_rows,
                       const std::string& css_class, const std::string& label) {
  const GridSquares squares = grid_squares_of(grid_columns, grid_rows);
  const std::string width = number(grid_columns);
  const std::string height = number(grid_rows);
  std::string text = "<svg class=\"" + css_class + "\" viewBox=\"-.25 -.25 " +
                     number(grid_columns + 0.5F) + " " + number(grid_rows + 0.5F) +
                     "\" role=\"img\" aria-label=\"" + label + "\"><rect class=\"bg\" width=\"" +
                     width + "\" height=\"" + height + "\"/>";
  const std::vector<std::string> outlines = department_outlines(grid, squares, kMaxDepartment);
  for (std::size_t d = 0; d < outlines.size(); ++d) {
    if (outlines[d].empty()) continue;
    text += "<path class=\"d" + std::to_string(d) + "\" d=\"" + outlines[d] + "\"/>";
  }
  return text + "<rect class=\"frame\" width=\"" + width + "\" height=\"" + height + "\"/></svg>";
}

}  // namespace kovir
