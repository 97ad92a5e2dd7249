#include "generation/selection.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "support/problems.h"

namespace kovir {
namespace {

using testing::Problem;

// A random source that gives the numbers it is told, then repeats the last.
class ToldRandom final : public Random {
 public:
  explicit ToldRandom(std::deque<float> values) : values_(std::move(values)) {}
  float next() override {
    ++draws;
    if (values_.size() > 1) {
      const float v = values_.front();
      values_.pop_front();
      return v;
    }
    return values_.front();
  }
  void seed_from_clock(double seconds) override { seeded_with = seconds; }
  int draws = 0;
  double seeded_with = -1;

 private:
  std::deque<float> values_;
};

std::vector<int> order_of(const Records& r) {
  std::vector<int> order;
  for (std::size_t k = 1; k < r.placement_order.size(); ++k) {
    order.push_back(static_cast<int>(r.placement_order[k]));
  }
  return order;
}

Problem three_departments(char minimum) {
  Problem p(3, 5, 3, minimum);
  p.code(1, 2, 'A').code(2, 3, 'E').code(1, 3, 'X');
  return p;
}

TEST(Selection, WorkedExampleWithMinimumA) {
  Problem p = three_departments('A');
  // 0.4 draws department 2; then 3 is drawn at random, placed departments drawn again first.
  ToldRandom random({0.4F, 0.0F, 0.5F, 0.9F});
  choose_placement_order(p.records, random, 123.5);
  EXPECT_EQ(order_of(p.records), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(random.draws, 4);
  EXPECT_DOUBLE_EQ(random.seeded_with, 123.5);
}

TEST(Selection, WorkedExampleWithMinimumE) {
  Problem p = three_departments('E');
  ToldRandom random({0.9F});
  choose_placement_order(p.records, random, 0);
  EXPECT_EQ(order_of(p.records), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(random.draws, 1);  // no further draw
}

TEST(Selection, TieBreaksFollowTheLoopOrder) {
  // Departments 3 and 4 both have an A to the placed 1: the lower number is chosen first.
  Problem a(4, 4, 4, 'A');
  a.code(1, 3, 'A').code(1, 4, 'A');
  ToldRandom first_is_one({0.0F, 0.3F});
  choose_placement_order(a.records, first_is_one, 0);
  EXPECT_EQ(order_of(a.records)[1], 3);
  // An E to the last placed department loses to an A to the first placed one.
  Problem b(4, 4, 4, 'E');
  b.code(1, 2, 'E').code(2, 3, 'E').code(1, 4, 'A');
  ToldRandom start_at_two({0.3F});
  choose_placement_order(b.records, start_at_two, 0);  // 2, then 1 (E), then 4 (A to 1), 3
  EXPECT_EQ(order_of(b.records), (std::vector<int>{2, 1, 4, 3}));
}

TEST(Selection, MinimumXFindsACandidateEveryTime) {
  Problem p(5, 5, 5, 'X');
  ToldRandom random({0.5F});
  choose_placement_order(p.records, random, 0);
  EXPECT_EQ(random.draws, 1);  // every pair has a code, U here: only the first is random
  EXPECT_EQ(order_of(p.records), (std::vector<int>{3, 1, 2, 4, 5}));
}

TEST(Selection, ARandomDepartmentExistsAlsoForAFractionalCount) {
  ToldRandom high({0.9999999F});
  EXPECT_EQ(random_department(high, whole_departments(2.5F)), 2);
  EXPECT_EQ(random_department(high, 15), 15);
  ToldRandom low({0.0F});
  EXPECT_EQ(random_department(low, whole_departments(2.5F)), 1);
  Problem p(2, 2, 2, 'A');
  p.records.department_count = 2.5F;
  ProgramRandom random;
  for (int i = 0; i < 50; ++i) {
    choose_placement_order(p.records, random, i);
    const auto order = order_of(p.records);
    EXPECT_TRUE((order == std::vector<int>{1, 2}) || (order == std::vector<int>{2, 1}));
  }
}

// Every placement order obeys the rule: each choice is the highest-level candidate against any
// placed department, lowest numbers first, or a random one when none reaches the minimum.
TEST(Selection, PropertyEveryChoiceFollowsTheRule) {
  std::mt19937 gen(11);
  ProgramRandom random;
  const char codes[] = "AEIOUX";
  for (int trial = 0; trial < 500; ++trial) {
    const int n = 2 + static_cast<int>(gen() % 14);
    const char minimum = codes[gen() % 6];
    Problem p(n, 20, 20, minimum);
    for (int a = 1; a <= n; ++a) {
      for (int b = a + 1; b <= n; ++b) p.code(a, b, codes[gen() % 6]);
    }
    choose_placement_order(p.records, random, trial * 1.5);
    const auto order = order_of(p.records);
    std::vector<bool> placed(n + 1, false);
    placed[order[0]] = true;
    const int lowest = static_cast<int>(p.records.minimum_degree_rank);
    for (int k = 1; k < n; ++k) {
      int expected = 0;
      for (int level = 1; level <= lowest && expected == 0; ++level) {
        for (int a = 1; a <= n && expected == 0; ++a) {
          if (!placed[a]) continue;
          for (int b = 1; b <= n && expected == 0; ++b) {
            if (!placed[b] && p.records.closeness_value_chart(a, b) == kClosenessValues[level]) {
              expected = b;
            }
          }
        }
      }
      const int chosen = order[k];
      ASSERT_FALSE(placed[chosen]) << "trial " << trial;
      if (expected != 0) {
        ASSERT_EQ(chosen, expected) << "trial " << trial << " position " << k;
      }
      placed[chosen] = true;
    }
  }
}

TEST(Selection, TheSameClockGivesTheSameLayoutOrder) {
  ProgramRandom random;
  Problem p(8, 10, 10, 'A');
  choose_placement_order(p.records, random, 4000.25);
  const auto first = order_of(p.records);
  choose_placement_order(p.records, random, 4000.25);
  EXPECT_EQ(order_of(p.records), first);
}

}  // namespace
}  // namespace kovir
