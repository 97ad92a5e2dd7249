#pragma once
// Random problems as a user types them: every reply as its text, the key script that types them
// into the entry screens, and the same problem written as a problem file with each number as
// that text. Shapes of every size the screens allow, fractional plants and sides, 2 to 15
// departments, and areas that fill the plant exactly, leave it room or (near the limits) miss.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "entry/plant_ground.h"
#include "support/replay_session.h"

namespace kovir::testing {

struct TypedProblem {
  std::string length, width, count, degree, rating, layouts, side;  // rating "" gives 0
  std::vector<std::string> areas;
  std::vector<std::string> codes;  // pair by pair, (1, 2), (1, 3) ... (N - 1, N)
  int departments = 0;             // the whole departments

  std::string plant_keys() const {
    return length + "{Enter}" + width + "{Enter}" + count + "{Enter}" + degree + "{Enter}" +
           rating + "{Enter}" + layouts + "{Enter}" + side + "{Enter}{Enter}";
  }
  std::string areas_keys() const {
    std::string keys;
    for (const std::string& a : areas) keys += a + "{Enter}";
    return keys + "{Space}";
  }
  std::string chart_keys() const {
    std::string keys;
    for (const std::string& c : codes) keys += c + "{Enter}";
    return keys;
  }
  // Up to the chart's closing prompt.
  std::string keys() const { return kPastHelp + plant_keys() + areas_keys() + chart_keys(); }

  // The problem file, upper triangle, every number as typed.
  std::string file_text() const {
    std::string text = "version = 1\n[plant]\nlength = " + length + "\nwidth = " + width +
                       "\nunit_square_side = " + side + "\n[parameters]\nminimum_degree = \"" +
                       degree + "\"\nminimum_rating = " + (rating.empty() ? "0" : rating) +
                       "\nlayouts_per_iteration = " + layouts + "\n[departments]\nareas = [";
    for (std::size_t d = 0; d < areas.size(); ++d) text += (d ? ", " : "") + areas[d];
    text += "]\n";
    if (count != std::to_string(departments)) text += "count = " + count + "\n";
    text += "[chart]\nrows = [\n";
    std::size_t k = 0;
    for (int a = 1; a < departments; ++a) {
      text += "  \"";
      for (int b = a + 1; b <= departments; ++b) text += codes[k++];
      text += "\",\n";
    }
    return text + "]\n";
  }
};

// A whole number of digits, or with one decimal when `fraction` is not 0 (tenths).
inline std::string decimal_text(long whole, int tenths) {
  return tenths == 0 ? std::to_string(whole) : std::to_string(whole) + "." + std::to_string(tenths);
}

// `near_limits`: areas that now and then fill the plant before the last department, exceed it
// or give no whole square, and plants with fewer squares than departments.
inline TypedProblem random_typed_problem(std::mt19937& gen, bool near_limits) {
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(gen);
  };
  TypedProblem p;
  // The side: mostly whole, now and then with a fraction; the grid of every size up to the
  // largest drawn, the width never above the length.
  const int whole_side = std::vector<int>{1, 2, 3, 4, 5, 7, 10, 12, 20, 25}[pick(0, 9)];
  const int side_tenths = pick(0, 5) == 0 ? 5 : 0;
  p.side = decimal_text(whole_side, side_tenths);
  const float side = std::stof(p.side);
  const int shape = pick(0, 3);
  const int columns = shape == 0 ? pick(1, 4) : shape == 1 ? pick(100, 118) : pick(1, 118);
  const int rows = std::min(columns, shape == 1 ? pick(80, 100) : pick(1, 100));
  // A fractional plant: a tenth or four off the whole multiple, which rounds back to it.
  const auto dimension = [&](int squares) {
    const long whole = std::lround(static_cast<float>(squares) * side);
    const int off = pick(0, 3) == 0 ? pick(1, 4) : 0;
    return off == 0 || whole < 2 ? std::to_string(whole) : decimal_text(whole - 1, 10 - off);
  };
  p.length = dimension(columns);
  p.width = dimension(rows);
  if (std::stof(p.width) > std::stof(p.length)) p.width = p.length;
  const PlantGround plant{std::stof(p.length), std::stof(p.width), side};
  const int capacity = static_cast<int>(plant.whole_squares());
  p.departments = std::min(pick(2, 15), near_limits ? 15 : std::max(2, capacity));
  p.count = pick(0, 9) == 0 && p.departments < 15 ? decimal_text(p.departments, 5)
                                                  : std::to_string(p.departments);
  p.degree = std::string(1, "AEIOUX"[pick(0, 5)]);
  p.rating = pick(0, 2) == 0 ? "" : decimal_text(pick(1, 3000), pick(0, 3) == 0 ? 5 : 0);
  p.layouts = decimal_text(pick(1, 12), pick(0, 5) == 0 ? 5 : 0);
  // Squares for every department, at least one each, within the capacity; near the limits the
  // last total is now and then the capacity too early, or one more than it.
  std::vector<int> squares(static_cast<std::size_t>(p.departments), 1);
  int left = capacity - p.departments;
  for (int& s : squares) {
    const int more = left > 0 ? pick(0, std::min(left, 2 * capacity / p.departments)) : 0;
    s += more;
    left -= more;
  }
  if (pick(0, 2) == 0 && left > 0) squares.back() += left;  // the plant full with the last
  if (near_limits && pick(0, 2) == 0)
    squares[static_cast<std::size_t>(pick(0, p.departments - 1))] += pick(-1, 1);
  const double unit_area = static_cast<double>(side) * side;
  for (const int s : squares) {
    // The area of its squares and a part of one more, as a short decimal.
    const double area =
        std::max(0, s) * unit_area + (pick(0, 1) ? std::floor(unit_area * pick(0, 9) / 10) : 0);
    p.areas.push_back(
        area < 1 ? "1" : decimal_text(std::lround(std::floor(area)), pick(0, 4) == 0 ? 5 : 0));
  }
  for (int k = 0; k < p.departments * (p.departments - 1) / 2; ++k) {
    p.codes.push_back(std::string(1, "AEIOUX"[pick(0, 5)]));
  }
  return p;
}

}  // namespace kovir::testing
