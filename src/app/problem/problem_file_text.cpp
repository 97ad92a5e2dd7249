// The problem as a problem file: the layout of docs/problem-file.md, every number written so
// that it reads back as the very single-precision value the problem holds.
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/problem/problem_file.h"
#include "shell/numbers.h"
#include "shell/records.h"

namespace kovir {

namespace {

std::string float_text(float value, FloatForm form, std::optional<int> precision) {
  return precision ? float_chars(value, form, *precision) : float_chars(value, form);
}

// A file's number is read as a double and held as a single-precision value: the shortest text
// does, unless that double rounds astray, and nine significant digits always do. TOML wants a
// point or an exponent in a float, which a text with neither gets.
std::string number(float value) {
  if (value == std::trunc(value) && std::fabs(value) < 9e18F) {
    return std::to_string(static_cast<long long>(value));
  }
  for (const std::optional<int> precision : {std::optional<int>(), std::optional<int>(9)}) {
    std::string text = float_text(value, FloatForm::General, precision);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    const double read = whole_decimal(text).value_or(0);
    if (static_cast<float>(read) == value) return text;
  }
  return float_text(value, FloatForm::Exponent, 8);
}

// A TOML basic string.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string heading_comment(const std::string& heading) {
  std::string text;
  std::size_t start = 0;
  while (start < heading.size()) {
    std::size_t end = heading.find('\n', start);
    if (end == std::string::npos) end = heading.size();
    text += "# " + heading.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return text;
}

std::string departments_table(const PlantProblem& p) {
  std::string text = "\n[departments]\nareas = [";
  for (std::size_t d = 0; d < p.areas.size(); ++d) {
    text += (d == 0 ? "" : ", ") + number(p.areas[d]);
  }
  text += "]\n";
  if (!p.names.empty()) {
    text += "names = [";
    for (std::size_t d = 0; d < p.names.size(); ++d) {
      text += (d == 0 ? "" : ", ") + quoted(p.names[d]);
    }
    text += "]\n";
  }
  if (p.department_count != static_cast<float>(p.departments())) {
    text += "count = " + number(p.department_count) + "\n";
  }
  return text;
}

std::string chart_table(const PlantProblem& p) {
  std::string text =
      "\n[chart]\n# Each department's codes with the departments after it: A E I O U X.\nrows = "
      "[\n";
  const int n = p.departments();
  for (int a = 1; a < n; ++a) {
    std::string codes;
    for (int b = a + 1; b <= n; ++b) codes += std::string(codes.empty() ? "" : " ") + p.code(a, b);
    const std::string with = std::to_string(a + 1) + (a + 1 < n ? " to " + std::to_string(n) : "");
    text += "  \"" + codes + "\",  # " + std::to_string(a) + " with " + with + "\n";
  }
  return text + "]\n";
}

// The from-to chart of flows, when the problem has one: a row of numbers a department.
std::string flows_table(const PlantProblem& p) {
  if (p.flows.empty()) return "";
  std::string text = "\n[flows]\n# The flows from each department to every department.\nrows = [\n";
  for (const std::vector<float>& row : p.flows) {
    text += "  [";
    for (std::size_t b = 0; b < row.size(); ++b) text += (b == 0 ? "" : ", ") + number(row[b]);
    text += "],\n";
  }
  return text + "]\n";
}

}  // namespace

std::string problem_file_text(const PlantProblem& p, const std::string& heading) {
  std::string text = heading_comment(heading);
  text += "version = " + std::to_string(kProblemFileVersion) + "\n";
  const ProblemLabels& l = p.labels;
  if (!l.title.empty()) text += "title = " + quoted(l.title) + "\n";
  if (!l.author.empty()) text += "author = " + quoted(l.author) + "\n";
  if (!l.notes.empty()) text += "notes = " + quoted(l.notes) + "\n";
  text += "\n[plant]\nlength = " + number(p.plant_length) + "\nwidth = " + number(p.plant_width) +
          "\nunit_square_side = " + number(p.unit_square_side) + "\n";
  text += "\n[parameters]\nminimum_degree = \"" +
          std::string(1, kClosenessLetters[static_cast<std::size_t>(p.minimum_degree_rank)]) +
          "\"\nminimum_rating = " + number(p.minimum_rating) +
          "\nlayouts_per_iteration = " + number(p.layouts_per_iteration) + "\n";
  return text + departments_table(p) + chart_table(p) + flows_table(p);
}

}  // namespace kovir
