#include "study/worked_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "generation/iterations.h"
#include "support/problems.h"
#include "support/study_problems.h"

namespace kovir {
namespace {

using study::Order;
using testing::Problem;

// A run's layouts, each built by the engine as generation builds it, against the worked steps
// from the same seed: the same order, steps that replay to it as a student checks them, and a
// fill that lays each department's squares in turn.
TEST(WorkedSteps, ReplayToTheSameOrderForEveryLayoutOfRandomProblems) {
  std::mt19937 gen(6);
  const char* minimums = "AEIOUX";
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 2 + trial % 14;
    Problem p = testing::study_problem(
        gen, {n, 16, 10, minimums[trial % 6], trial % 4 == 0 ? "EIOUX" : "AEIOUX"});
    const LevelPartners partners = level_partners(p.records);
    study::Layouts layouts(p.records);
    LayoutMaker maker(p.records);
    ProgramRandom engine;
    ProgramRandom worked_random;
    for (int layout = 0; layout < 20; ++layout) {
      const double seed = 3600.0 * trial + 1.37 * layout;
      maker.build(p.records, engine, seed);
      const Order built = study::order_of(p.records.placement_order, n);
      const study::WorkedLayout w = study::worked_layout(p.records, partners, worked_random, seed);
      SCOPED_TRACE("trial " + std::to_string(trial) + " layout " + std::to_string(layout));
      ASSERT_EQ(w.order, built);
      ASSERT_EQ(study::replay_steps(w.choices, partners, n), built);
      ASSERT_EQ(w.choices.size(), static_cast<std::size_t>(n));
      EXPECT_NE(w.choices.front().draws.size(), 0U);  // the first is always drawn
      int next_square = 1;
      for (const study::FillStep& f : study::fill_of(layouts, w.order)) {
        EXPECT_EQ(f.first_square, next_square);
        EXPECT_EQ(f.first, layouts.path()[static_cast<std::size_t>(f.first_square - 1)]);
        next_square += f.squares;
      }
    }
  }
}

// Steps that do not follow the rule do not replay: the worked example of the selection (A between
// 1 and 2, E between 2 and 3, X between 1 and 3, minimum A) and wrong steps of it.
TEST(WorkedSteps, AStepAgainstTheRuleDoesNotReplay) {
  Problem p(3, 5, 3, 'A');
  p.code(1, 2, 'A').code(2, 3, 'E').code(1, 3, 'X');
  const LevelPartners partners = level_partners(p.records);
  using Steps = std::vector<study::ChoiceStep>;
  const Steps right = {{1, 2, 0, 0, {{0.4F, 2, false}}},
                       {2, 1, 1, 2, {}},
                       {3, 3, 0, 0, {{0.1F, 1, true}, {0.9F, 3, false}}}};
  EXPECT_EQ(study::replay_steps(right, partners, 3), (Order{2, 1, 3}));
  struct Case {
    const char* what;
    Steps steps;
  };
  const Case wrong[] = {
      {"a level that names the wrong department",
       {right[0], {2, 3, 1, 2, {}}, {3, 1, 0, 0, {{0.1F, 1, false}}}}},
      {"a draw whose r gives another department", {{1, 3, 0, 0, {{0.4F, 3, false}}}, right[1]}},
      {"a draw where a level finds one", {right[0], {2, 1, 0, 0, {{0.1F, 1, false}}}}},
      {"a placed department drawn not drawn again",
       {right[0], right[1], {3, 1, 0, 0, {{0.1F, 1, false}}}}},
      {"a position left out", {right[0], right[2]}},
  };
  for (const Case& c : wrong)
    EXPECT_TRUE(study::replay_steps(c.steps, partners, 3).empty()) << c.what;
}

TEST(WorkedSteps, SayWhyAsAStudentWritesIt) {
  study::ChoiceStep drawn{1, 5, 0, 0, {{0.2F, 2, true}, {0.613F, 5, false}}};
  EXPECT_EQ(study::reason_text(drawn),
            "drawn at random: r = 0.200 \u2192 2 (placed), r = 0.613 \u2192 5");
  study::ChoiceStep found{3, 4, 2, 3, {}};
  EXPECT_EQ(study::reason_text(found), "E with placed department 3");
}

// A draw's r is written with three decimals as printf's %.3f writes it: every value the random
// source gives at a stride (it gives the multiples of 2^-24) and around every thousandth's half,
// the halves that round to even (k/16 for odd k), the largest, and numbers the source never gives
// (finer than 2^-24, negative, 1 and more), each with a department of one and two digits.
TEST(WorkedSteps, WriteEachDrawAsPrintfWritesIt) {
  std::vector<float> values;
  for (std::uint32_t k = 0; k < (1U << 24); k += 97) values.push_back(std::ldexp(float(k), -24));
  for (std::uint32_t t = 0; t < 1000; ++t) {
    const auto half = static_cast<std::uint32_t>((2 * t + 1) * std::ldexp(1.0, 24) / 2000);
    for (std::uint32_t k = half - 1; k <= half + 2; ++k)
      values.push_back(std::ldexp(float(k), -24));
  }
  for (int k = 1; k < 16; k += 2) values.push_back(float(k) / 16);
  values.push_back(std::ldexp(float((1U << 24) - 1), -24));
  for (const float other :
       {0.613F, 0.2F, 0.0625F, 1e-9F, std::ldexp(3.0F, -25), -0.0F, -0.25F, 1.0F, 1.9996F, 12.5F}) {
    values.push_back(other);
  }
  std::string expected;
  study::ChoiceStep step{2, 0, 0, 0, {}};
  for (std::size_t k = 0; k < values.size(); ++k) {
    const int department = 1 + int(k % 15);
    const bool placed = k + 1 < values.size() && k % 3 == 0;
    step.draws.push_back({values[k], department, placed});
    char r[64];
    std::snprintf(r, sizeof r, "r = %.3f \u2192 %d", double(values[k]), department);
    expected += r;
    if (placed) expected += " (placed), ";
    if (step.draws.size() == 40 || k + 1 == values.size()) {
      std::string text = "kept ";
      study::append_reason(text, step);
      ASSERT_EQ(text, "kept drawn at random: " + expected);
      ASSERT_EQ(study::reason_text(step), "drawn at random: " + expected);
      step.draws.clear();
      expected.clear();
    }
  }
}

}  // namespace
}  // namespace kovir
