/*
 * Builds pieces of the run book as HTML and SVG text: the problem's tables, the legend, the plot
 * of ratings and the table of touching pairs. The small cell and row builders do not escape what
 * they are given, so names and codes go through escaped() first. For the plot, plot_area first
 * reads the layouts to fix the scale; the axis, iterations, points and best's mark then place
 * themselves through that one PlotArea. Nothing is kept between calls. Departments count from 1,
 * while names and the letter chart are stored from 0.
 */
#include "app/book/run_book_parts.h"

#include <algorithm>
#include <cmath>

#include "app/book/layout_svg.h"
#include "entry/plant_ground.h"
#include "shell/numbers.h"

namespace kovir {

namespace {

// Plot coordinates with one decimal, in any locale.
std::string fixed(double value) {
  return decimal_text(value, DecimalForm::Fixed, 1);
}

// Counts from 1: 64 + 1 is 65, 'A', and 64 + 26 is 'Z'. Nothing checks the range, so other numbers
// give characters that are not capital letters.
std::string letter(int d) {
  return std::string(1, static_cast<char>(64 + d));
}

// The cells are joined as they come, so each must already be a whole cell element with its text
// escaped. An empty `css` leaves the class attribute out.
std::string row(std::initializer_list<std::string> cells, const std::string& css = "") {
  std::string text = "<tr" + (css.empty() ? "" : " class=\"" + css + "\"") + ">";
  for (const std::string& cell : cells) text += cell;
  return text + "</tr>";
}

std::string td(const std::string& text, const std::string& css = "") {
  return "<td" + (css.empty() ? "" : " class=\"" + css + "\"") + ">" + text + "</td>";
}

// A department's square as the layouts draw it: its colour, its letter.
std::string swatch(int d) {
  const std::uint32_t colour = layout_colour(d);
  return "<span class=\"sw\" style=\"background:" + css_colour(colour) +
         ";color:" + letter_colour(colour) + "\">" + letter(d) + "</span>";
}

std::string parameters_table(const Records& r) {
  const PlantGround plant{r.plant_length, r.plant_width, r.unit_square_side};
  // The rank becomes an index into kClosenessLetters. Below, only 1 to 6 are looked up; for
  // anything else the cell stays empty.
  const auto degree = static_cast<std::size_t>(nearest_index(r.minimum_degree_rank));
  const std::string parameter = "<th class=\"l\">";
  return "<table class=\"params\">" +
         row({parameter + "Plant ground</th>", td("length " + shown_number(r.plant_length) +
                                                      " × width " + shown_number(r.plant_width),
                                                  "l")}) +
         row({parameter + "Unit square</th>",
              td("side " + shown_number(r.unit_square_side) + ": " + shown_number(r.grid_columns) +
                     " columns by " + shown_number(r.grid_rows) + " rows, " +
                     shown_number(plant.whole_squares()) + " whole squares on the sweep path",
                 "l")}) +
         row({parameter + "Departments</th>", td(shown_number(r.department_count), "l")}) +
         row({parameter + "Minimum degree of relationship</th>",
              td(degree >= 1 && degree <= 6 ? std::string(1, kClosenessLetters[degree]) : "",
                 "l")}) +
         row({parameter + "Minimum total closeness rating</th>",
              td(shown_number(r.rating_thresholds[0]), "l")}) +
         row({parameter + "Layouts in each iteration</th>",
              td(shown_number(r.layouts_per_iteration), "l")}) +
         "</table>";
}

std::string departments_table(const Records& r, const std::vector<std::string>& names) {
  std::string text =
      "<table class=\"departments\"><tr><th>Letter</th><th "
      "class=\"l\">Department</th><th>Area</th><th>Unit squares</th></tr>";
  for (int d = 1; d <= r.departments(); ++d) {
    const auto at = static_cast<std::size_t>(d);
    text +=
        row({td(swatch(d)), td(department_name(d, names), "l"),
             td(shown_number(r.department_areas[at])), td(shown_number(r.unit_square_counts[at]))});
  }
  return text + "</table>";
}

std::string chart_matrix(const Records& r) {
  const int n = r.departments();
  std::string text = "<table class=\"chart\"><tr><th></th>";
  for (int b = 1; b <= n; ++b) text += "<th>" + letter(b) + "</th>";
  text += "</tr>";
  for (int a = 1; a <= n; ++a) {
    text += "<tr><th>" + letter(a) + "</th>";
    for (int b = 1; b <= n; ++b) {
      if (a == b) {
        text += td("", "self");
        continue;
      }
      // The chart holds each pair once, so (a, b) and (b, a) read the same place: the smaller
      // number picks the row, the larger the column, counted from partner 2. Departments 5 and 2
      // give row 1, column 3. The diagonal has no place in it, as 1 with 1 would give column -1,
      // so it is skipped above.
      const std::string code = r.closeness_letter_chart(std::min(a, b) - 1, std::max(a, b) - 2);
      text += td(escaped(code), "c" + escaped(code));
    }
    text += "</tr>";
  }
  return text + "</table>";
}

// The plot's frame in the SVG's units. Ratings from `low` to `high` stand on the axis; those
// below `cut`, if any, in the band below it, at their places in the order built.
struct PlotArea {
  static constexpr double kWidth = 1000;
  static constexpr double kLeft = 70;
  static constexpr double kRight = 16;
  static constexpr double kTop = 30;
  static constexpr double kAxisHeight = 270;  // from kTop to the axis's foot
  static constexpr double kBandHeight = 64;   // the band of the far ratings, when there is one
  static constexpr double kFoot = 40;         // the iterations' names
  double low = 0;
  double high = 1;
  std::optional<double> cut;
  std::size_t count = 1;
  double axis_foot() const { return kTop + kAxisHeight; }
  double band_y() const { return axis_foot() + 26; }
  double height() const { return axis_foot() + (cut ? kBandHeight : 0) + kFoot; }
  // Each layout has an equal slot and stands in its middle, hence the 0.5. With 4 layouts a slot
  // is 914 / 4 = 228.5 wide and the first point is at 184.25. iterations() passes k - 0.5 and k +
  // 0.5 to get a slot's edges. `count` must not be 0.
  double x(double k) const {
    return kLeft + (k + 0.5) * (kWidth - kLeft - kRight) / static_cast<double>(count);
  }
  // SVG's y grows downwards, so `high` lands at 30 and `low` at 300. A value below the cut loses
  // its height and goes to the band's one line, y = 326. `high` must differ from `low`, which
  // plot_area sees to.
  double y(double v) const {
    if (cut && v < *cut) return band_y();
    return kTop + (high - v) / (high - low) * kAxisHeight;
  }
};

// The plot's scale: the thresholds, 0 and the ratings near them on the axis. A rating further
// below the lowest of 0 and the thresholds than half the axis's span above it goes to the band.
PlotArea plot_area(const std::vector<BookLayout>& layouts) {
  PlotArea p;
  p.count = layouts.size();
  double floor = 0;
  double top = 0;
  for (const BookLayout& l : layouts) {
    floor = std::min(floor, static_cast<double>(l.threshold));
    top = std::max({top, static_cast<double>(l.threshold), static_cast<double>(l.rating)});
  }
  // With thresholds of 20 and a top rating of 60, floor is 0 and reach is 0 - 60 / 2 = -30: a
  // rating of -20 stretches the axis down to -20, one of -2000 goes to the band. The 16 keeps
  // reach at least 8 below the floor when the span is small.
  const double reach = floor - std::max(top - floor, 16.0) / 2;
  p.low = floor;
  // A second pass, since `reach` is known only once all layouts were seen. The cut is set only if
  // some rating lies below it, and `low` never falls under it, so thresholds stay on the axis.
  for (const BookLayout& l : layouts) {
    if (l.rating >= reach) {
      p.low = std::min(p.low, static_cast<double>(l.rating));
    } else {
      p.cut = reach;
    }
  }
  // If all ratings and thresholds are 0, the span would be 0 and y() would divide by it; the axis
  // then runs from 0 to 1.
  p.high = top > p.low ? top : p.low + 1;
  return p;
}

std::string text_at(double x, double y, const std::string& text, const std::string& anchor,
                    const std::string& css = "") {
  return "<text" + (css.empty() ? "" : " class=\"" + css + "\"") + " x=\"" + fixed(x) + "\" y=\"" +
         fixed(y) + "\" text-anchor=\"" + anchor + "\">" + text + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& css) {
  return "<line class=\"" + css + "\" x1=\"" + fixed(x1) + "\" y1=\"" + fixed(y1) + "\" x2=\"" +
         fixed(x2) + "\" y2=\"" + fixed(y2) + "\"/>";
}

// The iterations' spans, their thresholds as lines and their names below.
std::string iterations(const std::vector<BookLayout>& layouts, const PlotArea& p) {
  std::string text;
  // Goes by runs of neighbours with the same iteration, so an iteration's layouts must stand
  // together in the list. The first one's threshold is drawn for the whole run.
  for (std::size_t first = 0; first < layouts.size();) {
    std::size_t last = first;
    while (last + 1 < layouts.size() && layouts[last + 1].iteration == layouts[first].iteration) {
      ++last;
    }
    const double x1 = p.x(static_cast<double>(first) - 0.5);
    const double x2 = p.x(static_cast<double>(last) + 0.5);
    if (first > 0) text += line(x1, PlotArea::kTop, x1, p.height() - PlotArea::kFoot, "sep");
    const double y = p.y(layouts[first].threshold);
    text += line(x1, y, x2, y, "th");
    text += text_at(x1 + 4, y - 5, "≥ " + shown_number(layouts[first].threshold), "start");
    text += text_at((x1 + x2) / 2, p.height() - 14,
                    "Iteration " + iteration_letter(layouts[first].iteration), "middle");
    first = last + 1;
  }
  return text;
}

// Round steps of 1, 2 or 5 times a power of ten, at most six on the axis.
std::vector<double> ticks(double low, double high) {
  // For an axis from 0 to 100, rough is 16.7 and decade 10; the first multiple not below rough is
  // 20, so the ticks are 0, 20, 40, 60, 80 and 100. As decade starts at 1, the step is never finer
  // than 1.
  const double rough = (high - low) / 6;
  double decade = 1;
  while (decade * 10 < rough) decade *= 10;
  double step = decade;
  for (const double times : {1.0, 2.0, 5.0, 10.0}) {
    step = decade * times;
    if (step >= rough) break;
  }
  std::vector<double> values;
  // The small allowance keeps a tick that belongs at `high` even if repeated adding has put v a
  // trifle above it.
  for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step) {
    values.push_back(v);
  }
  return values;
}

std::string y_axis(const PlotArea& p) {
  const double left = PlotArea::kLeft;
  std::string text = line(left, PlotArea::kTop, left, p.axis_foot(), "axis");
  for (const double v : ticks(p.low, p.high)) {
    text += line(left - 4, p.y(v), left, p.y(v), "axis");
    text += text_at(left - 7, p.y(v) + 5, shown_number(static_cast<float>(v)), "end");
  }
  if (p.cut) {
    // The axis broken below its foot: the band's ratings are far below it.
    const double y = p.axis_foot() + 8;
    text += "<path class=\"axis\" d=\"M" + fixed(left - 6) + " " + fixed(y + 3) + "l12 -6M" +
            fixed(left - 6) + " " + fixed(y + 9) + "l12 -6\"/>";
    text += text_at(left - 7, p.band_y() + 5, "< " + shown_number(static_cast<float>(*p.cut)),
                    "end", "far");
  }
  return text;
}

// The far ratings' values under their points, each where it does not run into the one before.
std::string far_values(const std::vector<BookLayout>& layouts, const PlotArea& p) {
  if (!p.cut) return "";
  constexpr double kValueWidth = 46;
  std::string text;
  // The layouts come in order of x, so the right edge of the last value written is all there is to
  // remember. At 46 units a value, one written at x = 100 lets the next be written from x = 146
  // on.
  double free_from = 0;
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    if (layouts[k].rating >= *p.cut) continue;
    const double x = p.x(static_cast<double>(k));
    if (x - kValueWidth / 2 < free_from) continue;
    text += text_at(x, p.band_y() + 22, shown_number(layouts[k].rating), "middle", "far");
    free_from = x + kValueWidth / 2;
  }
  return text;
}

// What the band holds, in words.
std::string far_note(const std::vector<BookLayout>& layouts, const PlotArea& p) {
  if (!p.cut) return "";
  int far = 0;
  float lowest = 0;
  float highest = 0;
  for (const BookLayout& l : layouts) {
    if (l.rating >= *p.cut) continue;
    // The first far rating sets both ends. Starting from 0, `highest` would stay there, as every
    // rating below a cut is negative.
    lowest = far == 0 ? l.rating : std::min(lowest, l.rating);
    highest = far == 0 ? l.rating : std::max(highest, l.rating);
    ++far;
  }
  return "<p class=\"note\">" + std::to_string(far) + (far == 1 ? " layout" : " layouts") +
         " rated far below the thresholds (" +
         (far == 1 ? shown_number(lowest)
                   : "from " + shown_number(lowest) + " to " + shown_number(highest)) +
         "; a pair coded X that touches takes 2048 off): drawn in the band below the broken "
         "axis, each with its rating where there is room.</p>";
}

std::string best_mark(const std::vector<BookLayout>& layouts, std::size_t best, const PlotArea& p) {
  const BookLayout& l = layouts[best];
  const double x = p.x(static_cast<double>(best));
  const double y = p.y(l.rating);
  const bool right_half = x > PlotArea::kWidth / 2;
  // The label goes below the point unless that passes the axis's foot at 300: for a point at y =
  // 290 it would stand at 312, so it goes to 276. A best layout in the band gets its label above
  // too.
  const double label_y = y + 22 > p.axis_foot() ? y - 14 : y + 22;
  return "<circle class=\"mark\" cx=\"" + fixed(x) + "\" cy=\"" + fixed(y) + "\" r=\"9\"/>" +
         text_at(right_half ? x - 14 : x + 14, label_y,
                 "best: iteration " + iteration_letter(l.iteration) + ", layout " +
                     std::to_string(l.number) + ", " + shown_number(l.rating),
                 right_half ? "end" : "start", "best");
}

}  // namespace

// Decodes UTF-8 sequence by sequence, because whether a character is allowed depends on its code
// point, not on single bytes. The apostrophe passes unchanged, so the result fits element text and
// attributes in double quotes. Each '&' is escaped, even one that begins an entity, so a text must
// pass through here only once.
std::string escaped(const std::string& text) {
  constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(text.size());
  const auto byte_at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  for (std::size_t k = 0; k < text.size();) {
    const unsigned char lead = byte_at(k);
    // The length of the sequence, the bounds of its second byte and its first code point.
    std::size_t length = 1;
    // Some leads narrow the second byte. After E0 it must be at least A0 and after F0 at least 90,
    // or a shorter sequence would do; after F4 it is at most 8F, since code points end at 10FFFF.
    unsigned second_low = 0x80;
    unsigned second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_low = 0xA0;
      if (lead == 0xED) second_high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;
    } else if (lead >= 0x80) {
      out += kReplacement;  // a continuation byte alone, or a byte UTF-8 never has
      ++k;
      continue;
    }
    bool whole = k + length <= text.size();
    for (std::size_t m = 1; whole && m < length; ++m) {
      const unsigned b = byte_at(k + m);
      whole = m == 1 ? b >= second_low && b <= second_high : b >= 0x80 && b <= 0xBF;
    }
    if (!whole) {
      out += kReplacement;
      // Only the lead is passed over, so decoding resumes at the very next byte. E2 82 followed by
      // 'A' gives two replacements, as 82 is then met alone, and the A survives.
      ++k;
      continue;
    }
    // Drops the lead's length bits, then takes six bits from each further byte. For E2 82 AC: E2 &
    // 0F is 2, then 2 << 6 | 02 is 82, then 82 << 6 | 2C is 20AC, the euro sign.
    unsigned code = length == 1 ? lead : lead & (0xFFU >> (length + 1));
    for (std::size_t m = 1; m < length; ++m) code = code << 6 | (byte_at(k + m) & 0x3FU);
    const bool control = (code < 0x20 && code != '\t' && code != '\n' && code != '\r') ||
                         (code >= 0x7F && code <= 0x9F);
    // The mask ignores the plane, so it finds FFFE and FFFF as well as 1FFFE, 1FFFF and their like
    // in the higher planes.
    const bool noncharacter = (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFEU) == 0xFFFEU;
    if (control || noncharacter) {
      out += kReplacement;
    } else if (code == '&') {
      out += "&amp;";
    } else if (code == '<') {
      out += "&lt;";
    } else if (code == '>') {
      out += "&gt;";
    } else if (code == '"') {
      out += "&quot;";
    } else {
      out.append(text, k, length);
    }
    k += length;
  }
  return out;
}

std::string shown_number(float value) {
  const std::string text = number_text(value);
  return text[0] == ' ' ? text.substr(1) : text;
}

std::string iteration_letter(int iteration) {
  return letter(iteration);
}

std::string department_name(int d, const std::vector<std::string>& names) {
  // A `d` of 0 wraps to a huge index and, like a number past the end of `names`, falls back to
  // DEP. The name comes back escaped, so callers must not escape it again.
  const auto at = static_cast<std::size_t>(d - 1);
  return at < names.size() && !names[at].empty() ? escaped(names[at]) : "DEP " + std::to_string(d);
}

std::string legend_table(const Records& r, const std::vector<std::string>& names) {
  std::string text = "<table class=\"legend\">";
  for (int d = 1; d <= r.departments(); ++d) {
    const auto at = static_cast<std::size_t>(d);
    text += row({td(swatch(d)), td(department_name(d, names), "l"),
                 td(shown_number(r.department_areas[at]))});
  }
  return text + "</table>";
}

std::string problem_section(const Records& r, const std::vector<std::string>& names) {
  return "<section id=\"problem\"><h2>Problem</h2>" + parameters_table(r) +
         departments_table(r, names) + "<p class=\"lead\"><b>Relations chart</b></p>" +
         chart_matrix(r) + "</section>\n";
}

std::string ratings_section(const std::vector<BookLayout>& layouts,
                            std::optional<std::size_t> best) {
  std::string text = "<section id=\"ratings\"><h2>Ratings of all layouts built</h2>";
  // Returns before plot_area: with no layouts `count` would be 0 and x() would divide by it.
  if (layouts.empty()) return text + "<p>No layout was built.</p></section>\n";
  const PlotArea p = plot_area(layouts);
  text +=
      "<p class=\"note\">Each point is a layout, in the order built: filled when it reached "
      "its iteration's threshold (the red line) and was shown, hollow when not.</p>"
      "<svg class=\"plot\" viewBox=\"0 0 1000 " +
      fixed(p.height()) + "\" role=\"img\" aria-label=\"ratings\">" + y_axis(p) +
      iterations(layouts, p) + "<g class=\"points\">";
  // Points as large as their spacing allows, within 1.5 and 5 units.
  const std::string radius =
      fixed(std::clamp(400.0 / static_cast<double>(layouts.size()), 1.5, 5.0));
  // SVG paints in document order, so the points cover the threshold lines, and the best's mark is
  // added last to lie on top. With 100 layouts the radius is 4.0; with 400 it would be 1.0 and is
  // held at 1.5.
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    text += "<circle class=\"" + std::string(layouts[k].shown ? "s" : "h") + "\" cx=\"" +
            fixed(p.x(static_cast<double>(k))) + "\" cy=\"" + fixed(p.y(layouts[k].rating)) +
            "\" r=\"" + radius + "\"/>";
  }
  text += "</g>" + far_values(layouts, p);
  if (best) text += best_mark(layouts, *best, p);
  return text + "</svg>" + far_note(layouts, p) + "</section>\n";
}

std::string pairs_table(const std::vector<TouchingPair>& pairs, const Records& r,
                        const std::vector<std::string>& names, float rating) {
  std::string text =
      "<table class=\"pairs\"><tr><th>Pair</th><th class=\"l\">Departments</th><th>Code</th>"
      "<th>Value</th><th>Adds</th></tr>";
  float sum = 0;
  for (const TouchingPair& p : pairs) {
    // Unlike chart_matrix, this does not sort the two numbers, so a pair must come with a < b: 2
    // and 5 read row 1, column 3. The value chart below takes the numbers unchanged.
    const std::string code = r.closeness_letter_chart(p.a - 1, p.b - 2);
    text += row({td(letter(p.a) + "–" + letter(p.b)),
                 td(department_name(p.a, names) + " and " + department_name(p.b, names), "l"),
                 td(escaped(code), "c" + escaped(code)),
                 td(shown_number(r.closeness_value_chart(p.a, p.b))),
                 td(shown_number(p.adds), "adds")});
    sum += p.adds;
  }
  text += row({"<td colspan=\"4\" class=\"l\">The pairs that touch, each counted once and "
               "doubled: the total closeness rating " +
                   shown_number(rating) + "</td>",
               td(shown_number(sum), "sum")},
              "total");
  return "<p class=\"lead\"><b>Pairs that touch</b></p>" + text + "</table>";
}

}  // namespace kovir
