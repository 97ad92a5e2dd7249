/*
 * Rates a report's layouts again from their printed grids and compares the results with what the
 * report states. report_faults walks the lines in order: it takes the codes from the problem line,
 * gathers each layout's rating and the latest layout marked best, and holds study and end lines
 * against what it has gathered so far. Mismatches come back as text, while an absent field read
 * with at, or an unknown code, throws.
 */
#include "support/report_rating.h"

#include <cmath>
#include <map>
#include <set>

namespace kovir::testing {

namespace {
using nlohmann::json;

// A grid row: one department number a square, 0 for ■ (three bytes in UTF-8), -1 for anything
// else.
std::vector<int> squares_of(const std::string& row) {
  std::vector<int> squares;
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] >= 'A' && row[i] <= 'O') {
      // '@' comes just before 'A' in ASCII, so 'A' gives 1 and 'O' gives 15.
      squares.push_back(row[i] - '@');
      ++i;
    } else if (row.compare(i, 3, "■") == 0) {
      squares.push_back(0);
      i += 3;
    } else {
      // This moves on by one byte, so an unknown character of three bytes leaves three -1 entries
      // and shifts the rest of its row.
      squares.push_back(-1);
      ++i;
    }
  }
  return squares;
}

float value_of(const std::string& code) {
  static const std::map<std::string, float> value = {{"A", 64}, {"E", 16}, {"I", 4},
                                                     {"O", 1},  {"U", 0},  {"X", -1024}};
  return value.at(code);
}

// Needs a < b: row a - 1 holds only the partners after a, so the pair (2, 5) is read at row 1,
// entry 2.
std::string code_of(const json& codes, int a, int b) {
  return codes.at(static_cast<std::size_t>(a - 1))
      .at(static_cast<std::size_t>(b - a - 1))
      .get<std::string>();
}

std::string letter(int d) {
  return std::string(1, static_cast<char>('@' + d));
}

// What is wrong with a layout line's touching pairs, or "".
std::string touching_fault(const json& layout, const json& codes) {
  const json& touching = layout.at("touching");
  // The set gives its pairs in ascending order and JSON arrays compare position by position, so
  // the right pairs listed in another order are a fault too.
  json expected = json::array();
  float total = 0;
  for (const auto& [a, b] : brute_force_touching(layout.at("grid"))) {
    const std::string code = code_of(codes, a, b);
    expected.push_back({{"departments", {letter(a), letter(b)}}, {"code", code}});
    total += 2 * value_of(code);
  }
  // This copy leaves out adds, which expected does not have; the loop checks it against the pair's
  // code instead.
  json listed = json::array();
  float added = 0;
  for (const json& pair : touching) {
    listed.push_back({{"departments", pair.at("departments")}, {"code", pair.at("code")}});
    added += pair.at("adds").get<float>();
    if (pair.at("adds").get<float>() != 2 * value_of(pair.at("code").get<std::string>())) {
      return "a pair adds " + pair.at("adds").dump() + " for its code " + pair.at("code").dump();
    }
  }
  if (listed != expected) return "the touching pairs are not the grid's: " + touching.dump();
  // Exact comparison works because the values are whole: even the 105 pairs of 15 departments at
  // -2048 each stay within what a float holds exactly.
  if (added != layout.at("rating").get<float>() || added != total) {
    return "the touching pairs add up to " + std::to_string(added);
  }
  return "";
}
}  // namespace

std::set<std::pair<int, int>> brute_force_touching(const json& grid) {
  std::vector<std::vector<int>> g;
  for (const auto& row : grid) g.push_back(squares_of(row.get<std::string>()));
  std::set<std::pair<int, int>> touching;
  for (std::size_t r = 0; r < g.size(); ++r) {
    for (std::size_t c = 0; c < g[r].size(); ++c) {
      // Looking only right and down meets each shared side once.
      for (const auto& [nr, nc] : {std::pair{r, c + 1}, {r + 1, c}}) {
        if (nr >= g.size() || nc >= g[nr].size()) continue;
        const int a = g[r][c];
        const int b = g[nr][nc];
        // Unused squares (0) and unknown ones (-1) touch nothing. Putting the lower number first
        // lets the set keep a pair once however many sides it shares, and gives code_of the order
        // it needs.
        if (a > 0 && b > 0 && a != b) touching.insert({std::min(a, b), std::max(a, b)});
      }
    }
  }
  return touching;
}

float brute_force_rating(const json& grid, const json& codes) {
  float total = 0;
  for (const auto& [a, b] : brute_force_touching(grid)) total += value_of(code_of(codes, a, b));
  // One A pair and one X pair touching give 64 - 1024 = -960, doubled to -1920.
  return 2 * total;
}

// The study against the layouts the run built: every one is within the bound and the sweep's
// best, and, where the reach is exact, has a rating the method's reach gives a chance.
std::vector<std::string> study_faults(const json& study, const std::vector<float>& ratings) {
  std::vector<std::string> faults;
  const json& reach = study.at("reach");
  std::set<float> reachable;
  double sum = 0;
  for (const json& d : reach.at("distribution")) {
    reachable.insert(d.at("rating").get<float>());
    sum += d.at("chance").get<double>();
  }
  if (reach.at("exact").get<bool>() && std::abs(sum - 1) > 1e-9) {
    faults.push_back(": the chances of an exact reach do not sum to 1");
  }
  for (const float rating : ratings) {
    const std::string of = " (a layout rated " + std::to_string(rating) + ")";
    if (rating > study.at("bound").get<float>()) faults.push_back(": above the bound" + of);
    if (rating > study.at("sweep").at("best_rating").get<float>()) {
      faults.push_back(": above the sweep's best" + of);
    }
    if (reach.at("exact").get<bool>() && reachable.count(rating) == 0) {
      faults.push_back(": not in the method's reach" + of);
    }
  }
  return faults;
}

std::vector<std::string> report_faults(const std::vector<json>& lines) {
  std::vector<std::string> faults;
  // The size is tested first so that both lines exist when they are read.
  if (lines.size() < 2 || lines[0].value("type", "") != "run" ||
      lines[1].value("type", "") != "problem") {
    return {"the report does not start with its run and problem lines"};
  }
  const json& codes = lines[1].at("closeness_codes");
  // The grid and both numbers stay null until a layout is marked best, so an end line with no best
  // layout before it must carry nulls.
  json best_grid;
  json best = {nullptr, nullptr};
  std::vector<float> ratings;
  for (std::size_t k = 2; k < lines.size(); ++k) {
    const json& line = lines[k];
    const std::string where = "line " + std::to_string(k + 1);
    if (line.value("type", "") == "study") {
      // The list holds only the ratings read so far, so layouts after a study line are not held
      // against it.
      for (const std::string& fault : study_faults(line, ratings)) faults.push_back(where + fault);
      continue;
    }
    if (line.value("type", "") == "end") {
      if (line.at("best_layout") != best_grid) faults.push_back(where + ": not the best layout");
      if (json{line.at("best_iteration"), line.at("best_layout_number")} != best) {
        faults.push_back(where + ": the best layout's number is not the last best one's");
      }
      continue;
    }
    const float rating = line.at("rating").get<float>();
    ratings.push_back(rating);
    if (brute_force_rating(line.at("grid"), codes) != rating) {
      faults.push_back(where + ": the grid does not re-rate to " + line.at("rating").dump());
    }
    const std::string touching = touching_fault(line, codes);
    if (!touching.empty()) faults.push_back(where + ": " + touching);
    if (line.at("shown").get<bool>() != (rating >= line.at("threshold").get<float>())) {
      faults.push_back(where + ": shown is not rating >= threshold");
    }
    if (line.at("best").get<bool>()) {
      best_grid = line.at("grid");
      best = {line.at("iteration"), line.at("layout")};
    }
  }
  return faults;
}

}  // namespace kovir::testing
