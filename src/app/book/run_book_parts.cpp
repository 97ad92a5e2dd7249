#include "app/book/run_book_parts.h"

#include <algorithm>

#include "app/book/layout_svg.h"
#include "entry/plant_ground.h"
#include "shell/numbers.h"

namespace kovir {

namespace {

// Plot coordinates with one decimal, in any locale.
std::string fixed(double value) {
  return decimal_text(value, DecimalForm::Fixed, 1);
}

std::string letter(int d) {
  return std::string(1, static_cast<char>(64 + d));
}

std::string department_name(int d, const std::vector<std::string>& names) {
  const auto at = static_cast<std::size_t>(d - 1);
  return at < names.size() && !names[at].empty() ? escaped(names[at]) : "DEP " + std::to_string(d);
}

std::string row(std::initializer_list<std::string> cells, const std::string& css = "") {
  std::string text = "<tr" + (css.empty() ? "" : " class=\"" + css + "\"") + ">";
  for (const std::string& cell : cells) text += cell;
  return text + "</tr>";
}

std::string td(const std::string& text, const std::string& css = "") {
  return "<td" + (css.empty() ? "" : " class=\"" + css + "\"") + ">" + text + "</td>";
}

std::string parameters_table(const Records& r) {
  const PlantGround plant{r.plant_length, r.plant_width, r.unit_square_side};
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
      "<table class=\"departments\"><tr><th>Letter</th><th>Colour</th><th "
      "class=\"l\">Department</th><th>Area</th><th>Unit squares</th></tr>";
  for (int d = 1; d <= r.departments(); ++d) {
    const auto at = static_cast<std::size_t>(d);
    text += row(
        {td(letter(d)),
         td("<span class=\"sw\" style=\"background:" + css_colour(layout_colour(d)) + "\"></span>"),
         td(department_name(d, names), "l"), td(shown_number(r.department_areas[at])),
         td(shown_number(r.unit_square_counts[at]))});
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
      const std::string code = r.closeness_letter_chart(std::min(a, b) - 1, std::max(a, b) - 2);
      text += td(escaped(code), "c" + escaped(code));
    }
    text += "</tr>";
  }
  return text + "</table>";
}

struct PlotArea {
  static constexpr double kWidth = 1000;
  static constexpr double kHeight = 340;
  static constexpr double kLeft = 70;
  static constexpr double kRight = 16;
  static constexpr double kTop = 30;
  static constexpr double kBottom = 40;
  double low = 0;
  double high = 1;
  std::size_t count = 1;
  double x(double k) const {
    return kLeft + (k + 0.5) * (kWidth - kLeft - kRight) / static_cast<double>(count);
  }
  double y(double v) const { return kTop + (high - v) / (high - low) * (kHeight - kTop - kBottom); }
};

std::string text_at(double x, double y, const std::string& text, const std::string& anchor) {
  return "<text x=\"" + fixed(x) + "\" y=\"" + fixed(y) + "\" text-anchor=\"" + anchor + "\">" +
         text + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& css) {
  return "<line class=\"" + css + "\" x1=\"" + fixed(x1) + "\" y1=\"" + fixed(y1) + "\" x2=\"" +
         fixed(x2) + "\" y2=\"" + fixed(y2) + "\"/>";
}

// The iterations' spans, their thresholds as lines and their names below.
std::string iterations(const std::vector<BookLayout>& layouts, const PlotArea& p) {
  std::string text;
  for (std::size_t first = 0; first < layouts.size();) {
    std::size_t last = first;
    while (last + 1 < layouts.size() && layouts[last + 1].iteration == layouts[first].iteration) {
      ++last;
    }
    const double x1 = p.x(static_cast<double>(first) - 0.5);
    const double x2 = p.x(static_cast<double>(last) + 0.5);
    if (first > 0)
      text += line(x1, PlotArea::kTop, x1, PlotArea::kHeight - PlotArea::kBottom, "sep");
    const double y = p.y(layouts[first].threshold);
    text += line(x1, y, x2, y, "th");
    text += text_at(x1 + 4, y - 5, "≥ " + shown_number(layouts[first].threshold), "start");
    text += text_at((x1 + x2) / 2, PlotArea::kHeight - 14,
                    "Iteration " + iteration_letter(layouts[first].iteration), "middle");
    first = last + 1;
  }
  return text;
}

std::string y_axis(const PlotArea& p) {
  const double left = PlotArea::kLeft;
  std::string text =
      line(left, PlotArea::kTop, left, PlotArea::kHeight - PlotArea::kBottom, "axis");
  std::vector<double> ticks = {p.low, p.high};
  if (p.low < 0 && p.high > 0) ticks.push_back(0);
  for (const double v : ticks) {
    text += line(left - 4, p.y(v), left, p.y(v), "axis");
    text += text_at(left - 7, p.y(v) + 4, shown_number(static_cast<float>(v)), "end");
  }
  return text;
}

}  // namespace

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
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

std::string problem_section(const Records& r, const std::vector<std::string>& names) {
  return "<section id=\"problem\"><h2>Problem</h2>" + parameters_table(r) +
         departments_table(r, names) + "<p><b>Relations chart</b></p>" + chart_matrix(r) +
         "</section>\n";
}

std::string ratings_section(const std::vector<BookLayout>& layouts,
                            std::optional<std::size_t> best) {
  std::string text = "<section id=\"ratings\"><h2>Ratings of all layouts built</h2>";
  if (layouts.empty()) return text + "<p>No layout was built.</p></section>\n";
  PlotArea p;
  p.count = layouts.size();
  p.low = 0;
  p.high = 0;
  for (const BookLayout& l : layouts) {
    p.low = std::min({p.low, static_cast<double>(l.rating), static_cast<double>(l.threshold)});
    p.high = std::max({p.high, static_cast<double>(l.rating), static_cast<double>(l.threshold)});
  }
  if (p.high == p.low) p.high = p.low + 1;
  text +=
      "<p class=\"note\">Each point is a layout, in the order built: filled when it reached "
      "its iteration's threshold (the red line) and was shown, hollow when not.</p>"
      "<svg class=\"plot\" viewBox=\"0 0 1000 340\" role=\"img\" aria-label=\"ratings\">" +
      y_axis(p) + iterations(layouts, p) + "<g class=\"points\">";
  // Points as large as their spacing allows, within 1.5 and 5 units.
  const std::string radius =
      fixed(std::clamp(400.0 / static_cast<double>(layouts.size()), 1.5, 5.0));
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    text += "<circle class=\"" + std::string(layouts[k].shown ? "s" : "h") + "\" cx=\"" +
            fixed(p.x(static_cast<double>(k))) + "\" cy=\"" + fixed(p.y(layouts[k].rating)) +
            "\" r=\"" + radius + "\"/>";
  }
  text += "</g>";
  if (best) {
    const double x = p.x(static_cast<double>(*best));
    const double y = p.y(layouts[*best].rating);
    const bool right_half = x > PlotArea::kWidth / 2;
    text += "<circle class=\"mark\" cx=\"" + fixed(x) + "\" cy=\"" + fixed(y) + "\" r=\"9\"/>" +
            text_at(right_half ? x - 14 : x + 14, y + 18,
                    "best " + shown_number(layouts[*best].rating), right_half ? "end" : "start");
  }
  return text + "</svg></section>\n";
}

std::string pairs_table(const std::vector<TouchingPair>& pairs, const Records& r,
                        const std::vector<std::string>& names, float rating) {
  std::string text =
      "<table class=\"pairs\"><tr><th>Pair</th><th class=\"l\">Departments</th><th>Code</th>"
      "<th>Value</th><th>Adds</th></tr>";
  float sum = 0;
  for (const TouchingPair& p : pairs) {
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
  return "<p><b>Pairs that touch</b></p>" + text + "</table>";
}

}  // namespace kovir
