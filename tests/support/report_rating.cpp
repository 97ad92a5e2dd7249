#include "support/report_rating.h"

#include <map>
#include <set>
#include <utility>

namespace kovir::testing {

namespace {
using nlohmann::json;

// A grid row: one department number a square, 0 for ■ (three bytes in UTF-8), -1 for anything
// else.
std::vector<int> squares_of(const std::string& row) {
  std::vector<int> squares;
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] >= 'A' && row[i] <= 'O') {
      squares.push_back(row[i] - '@');
      ++i;
    } else if (row.compare(i, 3, "■") == 0) {
      squares.push_back(0);
      i += 3;
    } else {
      squares.push_back(-1);
      ++i;
    }
  }
  return squares;
}
}  // namespace

float brute_force_rating(const json& grid, const json& codes) {
  std::vector<std::vector<int>> g;
  for (const auto& row : grid) g.push_back(squares_of(row.get<std::string>()));
  std::set<std::pair<int, int>> touching;
  for (std::size_t r = 0; r < g.size(); ++r) {
    for (std::size_t c = 0; c < g[r].size(); ++c) {
      for (const auto& [nr, nc] : {std::pair{r, c + 1}, {r + 1, c}}) {
        if (nr >= g.size() || nc >= g[nr].size()) continue;
        const int a = g[r][c];
        const int b = g[nr][nc];
        if (a > 0 && b > 0 && a != b) touching.insert({std::min(a, b), std::max(a, b)});
      }
    }
  }
  const std::map<std::string, float> value = {{"A", 64}, {"E", 16}, {"I", 4},
                                              {"O", 1},  {"U", 0},  {"X", -1024}};
  float total = 0;
  for (const auto& [a, b] : touching) {
    const auto code = codes.at(static_cast<std::size_t>(a - 1))
                          .at(static_cast<std::size_t>(b - a - 1))
                          .get<std::string>();
    total += value.at(code);
  }
  return 2 * total;
}

std::vector<std::string> report_faults(const std::vector<json>& lines) {
  std::vector<std::string> faults;
  if (lines.empty() || lines.front().value("type", "") != "problem") {
    return {"the report does not start with its problem line"};
  }
  const json& codes = lines.front().at("closeness_codes");
  json best_grid;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const json& line = lines[k];
    const std::string where = "line " + std::to_string(k + 1);
    if (line.value("type", "") == "end") {
      if (line.at("best_layout") != best_grid) faults.push_back(where + ": not the best layout");
      continue;
    }
    const float rating = line.at("rating").get<float>();
    if (brute_force_rating(line.at("grid"), codes) != rating) {
      faults.push_back(where + ": the grid does not re-rate to " + line.at("rating").dump());
    }
    if (line.at("shown").get<bool>() != (rating >= line.at("threshold").get<float>())) {
      faults.push_back(where + ": shown is not rating >= threshold");
    }
    if (line.at("best").get<bool>()) best_grid = line.at("grid");
  }
  return faults;
}

}  // namespace kovir::testing
