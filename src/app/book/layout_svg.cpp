#include "app/book/layout_svg.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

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

// The loops of the edges, each from a corner, as straight runs. Loops start at the edge that
// comes first by its start (row, then column), and where two edges leave one corner (squares
// that meet at a corner only) the one that sorts first is taken.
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

// The outline of department d (departments above the last one counted with it) square by
// square: every unit edge between unlike squares, chained into loops.
std::string outline_by_squares(const Table<LayoutCell>& grid, GridSquares squares, int d) {
  std::vector<Edge> edges;
  for (int i = 1; i <= squares.rows; ++i) {
    for (int j = 1; j <= squares.columns; ++j) {
      if (std::min<int>(grid(i, j), kMaxDepartment) == d)
        add_cell_edges(grid, squares, i, j, edges);
    }
  }
  return traced(edges);
}

// The ways an outline leaves a corner, y running down.
enum Direction : std::uint8_t { East, South, West, North };

// What a point of the grid's lines is to the departments of the four squares round it
// (0 above left, 1 above right, 2 below left, 3 below right), by which of them are alike:
// for each department whose outline turns there, or whose squares meet there at a corner
// only, the first of its squares and which.
constexpr std::uint8_t kMeet = 4;  // beside the four ways out
struct PointKind {
  std::uint8_t departments = 0;
  std::array<std::uint8_t, 4> square{};
  std::array<std::uint8_t, 4> what{};  // a Direction out of the point, or kMeet
};
// The pairs of squares in the order of the bits of `alike` below.
constexpr std::array<std::array<int, 2>, 6> kPairs{
    {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
constexpr std::array<PointKind, 64> point_kinds() {
  std::array<PointKind, 64> kinds{};
  for (unsigned alike = 0; alike < 64; ++alike) {
    const auto same = [alike](int p, int q) {
      if (p == q) return true;
      for (std::size_t k = 0; k < kPairs.size(); ++k) {
        if (((kPairs[k][0] == p && kPairs[k][1] == q) ||
             (kPairs[k][0] == q && kPairs[k][1] == p)) &&
            (alike >> k & 1U) != 0) {
          return true;
        }
      }
      return false;
    };
    PointKind& kind = kinds[alike];
    for (int k = 0; k < 4; ++k) {
      unsigned mask = 0;
      for (int q = 0; q < 4; ++q) mask |= (same(k, q) ? 1U : 0U) << q;
      if ((mask & ((1U << k) - 1)) != 0) continue;  // told at its first square
      int what = -1;
      switch (mask) {
        case 0b1000:  // below right alone
        case 0b1101:  // all but above right
          what = East;
          break;
        case 0b0100:  // below left alone
        case 0b0111:  // all but below right
          what = South;
          break;
        case 0b0001:  // above left alone
        case 0b1011:  // all but below left
          what = West;
          break;
        case 0b0010:  // above right alone
        case 0b1110:  // all but above left
          what = North;
          break;
        case 0b1001:
        case 0b0110:
          what = kMeet;
          break;
        default:  // a straight run goes on through, or no outline passes
          break;
      }
      if (what < 0) continue;
      kind.square[kind.departments] = static_cast<std::uint8_t>(k);
      kind.what[kind.departments] = static_cast<std::uint8_t>(what);
      ++kind.departments;
    }
  }
  return kinds;
}
constexpr std::array<PointKind, 64> kPointKinds = point_kinds();

// The outlines from their corners. Where two squares of a department meet at a corner only,
// which loop goes on through that corner is the square-by-square tracing's choice, and that
// department is traced square by square; so is every department of a grid that holds a
// department above the last.
//
// A corner is a point of the grid's lines where one or three of the four squares round it are
// the department's. Corners lie only where a row's department changes from one column to the
// next, in the rows above and below the line: a line between two like rows has none. Along a
// line the corners of a department pair off from left to right, each pair one straight run of
// the outline, and so do they down each column; each corner leaves by one of its two runs.
// A loop starts at its first corner in the order of rows, then columns, which is where the
// square-by-square tracing starts it too, and loops come in the order of their first corners.
class CornerOutlines {
 public:
  // Finds the corners of `grid`'s departments; `known()` tells whether it could.
  void find(const Table<LayoutCell>& grid, GridSquares squares) {
    columns_ = std::max(squares.columns, 0);
    known_ = true;
    corners_.clear();
    first_.fill(-1);
    last_.fill(-1);
    corners_of_.fill(0);
    pinched_.fill(false);
    open_column_.resize(
        static_cast<std::size_t>(kDepartments) * static_cast<std::size_t>(columns_ + 1), -1);
    outside_.assign(static_cast<std::size_t>(columns_), kOutside);
    if (columns_ >= 1 && squares.rows >= 1) find_corners(grid, squares.rows);
    // Back to no open run, for the next grid: a department traced square by square can have
    // left one.
    for (const Corner& c : corners_) open_column_[column_slot(c.department, c.x)] = -1;
  }

  // False when a department above the last was found: then every outline is traced square by
  // square.
  bool known() const { return known_; }

  // Appends the outline of department d to `path`, or returns false, appending nothing, where
  // it is to be traced square by square.
  bool append_outline(int d, std::string& path) {
    if (pinched_[static_cast<std::size_t>(d)]) return false;
    const std::size_t begun = path.size();
    // 'M', two numbers and a blank for a loop's first corner, a letter and a number for each
    // other, 'z' for each loop.
    const std::size_t most = static_cast<std::size_t>(corners_of_[static_cast<std::size_t>(d)]) *
                             (2 * kLongestNumber + 3);
    path.resize(begun + most);
    char* out = path.data() + begun;
    for (int first = first_[static_cast<std::size_t>(d)]; first >= 0;
         first = corners_[first].following) {
      if (corners_[first].done) continue;
      *out++ = 'M';
      out = written(out, corners_[first].x);
      *out++ = ' ';
      out = written(out, corners_[first].y);
      int c = first;
      for (std::size_t steps = 0;; ++steps) {
        Corner& here = corners_[c];
        here.done = true;
        const int next = here.next;
        // Each corner of a department whose squares do not meet at a corner only begins one
        // run and ends one, and its runs make loops; should they not, it is traced square by
        // square all the same.
        if (next < 0 || steps >= corners_.size() || corners_[next].department != d ||
            (next != first && corners_[next].done)) {
          assert(false && "the corners of a department make no loop");
          path.resize(begun);
          return false;
        }
        if (next == first) break;  // the last run: the close draws it
        const Corner& there = corners_[next];
        if (here.out == East || here.out == West) {
          *out++ = 'h';
          out = written(out, there.x - here.x);
        } else {
          *out++ = 'v';
          out = written(out, there.y - here.y);
        }
        c = next;
      }
      *out++ = 'z';
    }
    path.resize(static_cast<std::size_t>(out - path.data()));
    return true;
  }

 private:
  struct Corner {
    int x = 0;
    int y = 0;
    int next = -1;       // the corner that the run leaving this one ends at
    int following = -1;  // the department's next corner by row, then column
    int department = 0;
    Direction out = East;
    bool done = false;
  };
  static constexpr int kDepartments = kMaxDepartment + 1;
  static constexpr LayoutCell kOutside = 0xFF;
  // A grid's lines are numbered within Table's int, so a number and its sign take at most 11.
  static constexpr std::size_t kLongestNumber = 11;

  static char* written(char* out, int value) {
    return std::to_chars(out, out + kLongestNumber, value).ptr;
  }

  std::size_t column_slot(int d, int x) const {
    return static_cast<std::size_t>(d) * static_cast<std::size_t>(columns_ + 1) +
           static_cast<std::size_t>(x);
  }

  void find_corners(const Table<LayoutCell>& grid, int rows) {
    const LayoutCell* above = outside_.data();
    bool above_outside = true;
    for (int y = 0; y <= rows && known_; ++y) {
      const bool below_outside = y == rows;
      const LayoutCell* below = below_outside ? outside_.data() : &grid(y + 1, 1);
      if (above_outside || below_outside ||
          std::memcmp(above, below, static_cast<std::size_t>(columns_)) != 0) {
        corners_on_line(y, above, below, !below_outside);
      }
      // else a like row: no corner between them, and its departments were told above
      above = below;
      above_outside = below_outside;
    }
  }

  // Whether every square of `row` is of a department up to the last, eight at a time.
  bool departments_known(const LayoutCell* row) const {
    int j = 0;
    std::uint64_t high = 0;
    for (; j + 8 <= columns_; j += 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, row + j, 8);
      high |= eight;
    }
    for (; j < columns_; ++j) high |= row[j];
    static_assert(kMaxDepartment == 15);
    return (high & 0xF0F0F0F0F0F0F0F0U) == 0;
  }

  // The corners on line y between the rows `above` and `below`: at the grid's ends, and where
  // either row's department changes from one column to the next, eight squares at a time. With
  // `tell`, the departments of `below` are checked first: should one be above the last, every
  // outline of the grid is traced square by square.
  void corners_on_line(int y, const LayoutCell* above, const LayoutCell* below, bool tell) {
    if (tell && !departments_known(below)) {
      known_ = false;
      return;
    }
    open_line_.fill(-1);
    // Outside on the left of the first column, and on the right of the last.
    corners_at(0, y, kOutside, above[0], kOutside, below[0]);
    int j = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; j + 9 <= columns_; j += 8) {
        std::uint64_t above_here = 0;
        std::uint64_t above_right = 0;
        std::uint64_t below_here = 0;
        std::uint64_t below_right = 0;
        std::memcpy(&above_here, above + j, 8);
        std::memcpy(&above_right, above + j + 1, 8);
        std::memcpy(&below_here, below + j, 8);
        std::memcpy(&below_right, below + j + 1, 8);
        for (std::uint64_t changes = (above_here ^ above_right) | (below_here ^ below_right);
             changes != 0;) {
          const int byte = std::countr_zero(changes) / 8;
          const int x = j + byte + 1;
          corners_at(x, y, above[x - 1], above[x], below[x - 1], below[x]);
          changes &= ~(std::uint64_t{0xFF} << (8 * byte));
        }
      }
    }
    for (; j + 1 < columns_; ++j) {
      const int x = j + 1;
      if (above[j] != above[x] || below[j] != below[x]) {
        corners_at(x, y, above[j], above[x], below[j], below[x]);
      }
    }
    corners_at(columns_, y, above[columns_ - 1], kOutside, below[columns_ - 1], kOutside);
  }

  // The corners at (x, y) of the departments of the four squares round it.
  void corners_at(int x, int y, LayoutCell above_left, LayoutCell above_right,
                  LayoutCell below_left, LayoutCell below_right) {
    const unsigned alike =
        (above_left == above_right ? 1U : 0U) | (above_left == below_left ? 2U : 0U) |
        (above_left == below_right ? 4U : 0U) | (above_right == below_left ? 8U : 0U) |
        (above_right == below_right ? 16U : 0U) | (below_left == below_right ? 32U : 0U);
    const PointKind& kind = kPointKinds[alike];
    if (kind.departments == 0) return;  // straight runs go on through, or no outline passes
    const std::array<LayoutCell, 4> round{above_left, above_right, below_left, below_right};
    for (std::size_t k = 0; k < kind.departments; ++k) {
      const LayoutCell d = round[kind.square[k]];
      if (d == kOutside) continue;
      if (kind.what[k] == kMeet) {
        pinched_[d] = true;
      } else {
        add(d, x, y, static_cast<Direction>(kind.what[k]));
      }
    }
  }

  void add(int d, int x, int y, Direction out) {
    const int c = static_cast<int>(corners_.size());
    corners_.push_back({x, y, -1, -1, d, out, false});
    const auto department = static_cast<std::size_t>(d);
    if (last_[department] >= 0) {
      corners_[last_[department]].following = c;
    } else {
      first_[department] = c;
    }
    last_[department] = c;
    ++corners_of_[department];
    const auto join = [&](int& open, Direction forward) {
      if (open < 0) {
        open = c;
        return;
      }
      Corner& before = corners_[open];
      if (before.out == forward) {
        before.next = c;
      } else {
        corners_.back().next = open;
      }
      open = -1;
    };
    join(open_line_[department], East);
    join(open_column_[column_slot(d, x)], South);
  }

  int columns_ = 0;
  bool known_ = true;
  std::vector<Corner> corners_;
  std::array<int, kDepartments> first_{};
  std::array<int, kDepartments> last_{};
  std::array<int, kDepartments> corners_of_{};
  std::array<bool, kDepartments> pinched_{};
  std::array<int, kDepartments> open_line_{};
  std::vector<int> open_column_;
  std::vector<LayoutCell> outside_;
};

// The corners of the grid last outlined, kept for the next one.
CornerOutlines& corner_outlines() {
  thread_local CornerOutlines outlines;
  return outlines;
}

// Appends the outline of department d of the grid that `corners` found to `text`.
void append_outline(CornerOutlines& corners, const Table<LayoutCell>& grid, GridSquares squares,
                    int d, std::string& text) {
  if (!corners.known() || !corners.append_outline(d, text)) {
    text += outline_by_squares(grid, squares, d);
  }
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

std::vector<std::string> outlines_by_squares(const Table<LayoutCell>& grid, GridSquares squares,
                                             int departments) {
  std::vector<std::string> outlines;
  for (int d = 0; d <= std::min(departments, kMaxDepartment); ++d) {
    outlines.push_back(outline_by_squares(grid, squares, d));
  }
  return outlines;
}

std::vector<std::string> department_outlines(const Table<LayoutCell>& grid, GridSquares squares,
                                             int departments) {
  CornerOutlines& corners = corner_outlines();
  corners.find(grid, squares);
  std::vector<std::string> outlines(
      static_cast<std::size_t>(std::max(std::min(departments, kMaxDepartment) + 1, 0)));
  for (std::size_t d = 0; d < outlines.size(); ++d) {
    append_outline(corners, grid, squares, static_cast<int>(d), outlines[d]);
  }
  return outlines;
}

std::string layout_paths(const Table<LayoutCell>& grid, GridSquares squares) {
  std::string text;
  append_layout_paths(text, grid, squares);
  return text;
}

void append_layout_paths(std::string& text, const Table<LayoutCell>& grid, GridSquares squares) {
  CornerOutlines& corners = corner_outlines();
  corners.find(grid, squares);
  for (int d = 0; d <= kMaxDepartment; ++d) {
    const std::size_t before = text.size();
    text += "<path class=\"d";
    append_int(text, d);
    text += "\" d=\"";
    const std::size_t begun = text.size();
    append_outline(corners, grid, squares, d, text);
    if (text.size() == begun) {
      text.resize(before);  // no square of d
    } else {
      text += "\"/>";
    }
  }
}

void append_layout_svg(std::string& text, std::string_view paths, float grid_columns,
                       float grid_rows, std::string_view css_class, std::string_view label) {
  append_layout_svg_head(text, grid_columns, grid_rows, css_class, label);
  text += paths;
  append_layout_svg_tail(text, grid_columns, grid_rows);
}

void append_layout_svg_head(std::string& text, float grid_columns, float grid_rows,
                            std::string_view css_class, std::string_view label) {
  text += "<svg class=\"";
  text += css_class;
  text += "\" viewBox=\"-.25 -.25 ";
  text += number(grid_columns + 0.5F);
  text += ' ';
  text += number(grid_rows + 0.5F);
  text += "\" role=\"img\" aria-label=\"";
  text += label;
  text += "\"><rect class=\"bg\" width=\"";
  text += number(grid_columns);
  text += "\" height=\"";
  text += number(grid_rows);
  text += "\"/>";
}

void append_layout_svg_tail(std::string& text, float grid_columns, float grid_rows) {
  text += "<rect class=\"frame\" width=\"";
  text += number(grid_columns);
  text += "\" height=\"";
  text += number(grid_rows);
  text += "\"/></svg>";
}

std::string layout_svg(const Table<LayoutCell>& grid, float grid_columns, float grid_rows,
                       const std::string& css_class, const std::string& label) {
  std::string text;
  append_layout_svg(text, layout_paths(grid, grid_squares_of(grid_columns, grid_rows)),
                    grid_columns, grid_rows, css_class, label);
  return text;
}

}  // namespace kovir
