#include "study/flows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "app/outputs/study_json.h"
#include "app/problem/problem_file.h"
#include "study/study.h"
#include "support/problems.h"
#include "support/study_problems.h"

namespace kovir {
namespace {

using study::Layouts;
using study::Order;
using testing::Problem;

Table<float> flows_of(std::initializer_list<std::initializer_list<float>> rows) {
  const int n = static_cast<int>(rows.size());
  Table<float> t(n, n);
  int a = 1;
  for (const auto& row : rows) {
    int b = 1;
    for (const float f : row) t(a, b++) = f;
    ++a;
  }
  return t;
}

// Worked by hand. A 2 by 2 grid: the path is (1,1) (1,2) (2,1) (2,2). Order 1 2 3, with 3 of two
// squares: 1 at (1,1), 2 at (1,2), 3 on row 2 with its centroid at (2, 1.5). Distances: 1-2 is 1,
// 1-3 and 2-3 are 1.5 each.
TEST(FlowScore, AsWorkedByHand) {
  Problem p(3, 2, 2);
  p.squares({1, 1, 2});
  Layouts layouts(p.records);
  const Table<float> flows = flows_of({{0, 3, 2}, {1, 0, 0}, {0, 4, 0}});
  study::FlowScore score(layouts, flows);
  EXPECT_DOUBLE_EQ(score.score({1, 2, 3}), 3 * 1 + 1 * 1 + 2 * 1.5 + 4 * 1.5);
  // Order 3 1 2: 3 on row 1 (centroid (1, 1.5)), 1 at (2,1), 2 at (2,2): 1-2 is 1, 1-3 and 2-3
  // are 1.5 again, so the same 13.
  EXPECT_DOUBLE_EQ(score.score({3, 1, 2}), 13);
  // Order 1 3 2: 1 at (1,1), 3 on (1,2) and (2,1), centroid (1.5, 1.5), 2 at (2,2).
  EXPECT_DOUBLE_EQ(score.score({1, 3, 2}), (3 + 1) * 2 + 2 * 1 + 4 * 1);
  const study::FlowBest best = study::flow_best(score, {1, 2, 3}, 100000);
  EXPECT_TRUE(best.proven);
  EXPECT_DOUBLE_EQ(best.best_score, 13);
}

// The branch and bound of the flows against every order, on small problems.
TEST(FlowScore, TheLowestIsTheLowestOfEveryOrder) {
  std::mt19937 gen(15);
  for (int trial = 0; trial < 12; ++trial) {
    const int n = 2 + trial % 6;
    Problem p = testing::study_problem(gen, {n, 6, 3, 'A', "AEIOUX"});
    Table<float> flows(n, n);
    for (int a = 1; a <= n; ++a) {
      for (int b = 1; b <= n; ++b) flows(a, b) = a == b ? 0 : static_cast<float>(gen() % 6);
    }
    Layouts layouts(p.records);
    study::FlowScore score(layouts, flows);
    double lowest = 1e300;
    for (const Order& o : testing::every_order(n)) lowest = std::min(lowest, score.score(o));
    const study::FlowBest best = study::flow_best(score, testing::every_order(n).back(), 10000000);
    EXPECT_TRUE(best.proven);
    EXPECT_NEAR(best.best_score, lowest, 1e-9) << "trial " << trial;
  }
}

// QAPLIB's grid instances as problem files: the study reaches their published optima.
TEST(FlowScore, ReachesThePublishedOptimaOfNug12AndNug15) {
  struct Case {
    const char* file;
    double optimum;
  };
  for (const Case c : {Case{"nug12", 578}, Case{"nug15", 1150}}) {
    const PlantProblem problem =
        read_problem_file(std::string(KOVIR_SOURCE_DIR) + "/examples/" + c.file + ".kovir.toml");
    ASSERT_EQ(problem.flows.size(), static_cast<std::size_t>(problem.departments()));
    Problem p(problem.departments(), problem.plant_length, problem.plant_width, 'U');
    for (int d = 1; d <= problem.departments(); ++d) {
      p.records.unit_square_counts[static_cast<std::size_t>(d)] = 1;
    }
    const std::optional<Table<float>> flows = flows_table(problem.flows);
    Layouts layouts(p.records);
    study::FlowScore score(layouts, *flows);
    Order start;
    for (int d = 1; d <= problem.departments(); ++d) start.push_back(d);
    const study::FlowBest best = study::flow_best(score, start, 100000);
    EXPECT_EQ(best.best_score, c.optimum) << c.file;
    EXPECT_EQ(score.score(best.order), c.optimum) << c.file;
  }
}

}  // namespace
}  // namespace kovir
