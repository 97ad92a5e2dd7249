#include "generation/iterations.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "support/problems.h"

namespace kovir {
namespace {

using testing::Problem;

// Records what the engine shows, in order.
class RecordingView final : public GenerationView {
 public:
  explicit RecordingView(Records& r) : records(r) {}
  void prepare() override { events.push_back("prepare"); }
  void header(int layout, int iteration) override {
    events.push_back("header " + std::to_string(layout) + std::string(1, char('@' + iteration)));
  }
  void show(int layout, int iteration, float rating, const Table<LayoutCell>&) override {
    events.push_back("show " + std::to_string(layout) + std::string(1, char('@' + iteration)) +
                     " " + std::to_string(static_cast<int>(rating)));
    EXPECT_EQ(records.printed_rating, rating);
    EXPECT_EQ(records.total_closeness_rating, rating);
  }
  void iteration_done(int iteration, float best) override {
    events.push_back("best " + std::string(1, char('@' + iteration)) + " " +
                     std::to_string(static_cast<int>(best)));
  }
  Records& records;
  std::vector<std::string> events;
};

// Two departments side by side on a 2 x 1 grid; the first department drawn decides the layout.
// Department 1 first gives "1 2", department 2 first gives "2 1": both rate the pair's value, so
// the ratings are steered with the chart between layouts through the clock callback.
TEST(Iterations, TheWorkedExampleWithTwoLayoutsPerIteration) {
  Problem p(2, 2, 1);
  p.squares({1, 1});
  p.records.layouts_per_iteration = 2;
  // The pair's value is set before each layout so that the ratings are 100, 60, 80, 120, 120, 90.
  std::deque<float> values = {50, 30, 40, 60, 60, 45};
  std::deque<double> clocks = {1, 2, 3, 4, 5, 6};
  ProgramRandom random;
  const auto clock = [&] {
    const float v = values.front();
    values.pop_front();
    p.records.closeness_value_chart(1, 2) = v;
    p.records.closeness_value_chart(2, 1) = v;
    const double t = clocks.front();
    clocks.pop_front();
    return t;
  };
  RecordingView view(p.records);
  std::vector<Table<LayoutCell>> shown_grids;
  generate(p.records, random, clock, view);
  EXPECT_EQ(view.events, (std::vector<std::string>{
                             "prepare", "header 1A", "show 1A 100", "header 2A", "show 2A 60",
                             "best A 100", "header 1B", "header 2B", "show 2B 120", "best B 120",
                             "header 1C", "show 1C 120", "header 2C", "best C 120"}));
  EXPECT_EQ(p.records.rating_thresholds[1], 100);
  EXPECT_EQ(p.records.rating_thresholds[2], 120);
  EXPECT_EQ(p.records.rating_thresholds[3], 120);
  EXPECT_EQ(p.records.best_rating, 120);
  EXPECT_EQ(p.records.total_closeness_rating, 0);  // reset after every layout
  EXPECT_EQ(p.records.placement_order[1], 0);      // released after every layout
}

TEST(Iterations, TheLaterOfEqualRatingsIsKeptAsTheBest) {
  // Three departments in a row; every layout rates the same, so the best is the last shown.
  Problem p(3, 3, 1, 'X');
  p.squares({1, 1, 1});
  p.records.layouts_per_iteration = 4;
  double t = 0;
  ProgramRandom random;
  RecordingView view(p.records);
  Table<LayoutCell> last_shown;
  struct KeepLast final : GenerationView {
    Records& r;
    Table<LayoutCell>& kept;
    KeepLast(Records& records, Table<LayoutCell>& k) : r(records), kept(k) {}
    void prepare() override {}
    void header(int, int) override {}
    void show(int, int, float, const Table<LayoutCell>& grid) override { kept = grid; }
    void iteration_done(int, float) override {}
  } keep(p.records, last_shown);
  generate(
      p.records, random, [&] { return t += 1; }, keep);
  EXPECT_EQ(p.records.best_layout, last_shown);
  EXPECT_EQ(p.records.best_rating, 0);
}

TEST(Iterations, AMinimumNoLayoutReachesShowsNothingInIterationOne) {
  Problem p(2, 2, 1);
  p.squares({1, 1});
  p.code(1, 2, 'A');  // every layout rates 128
  p.records.rating_thresholds[0] = 500;
  ProgramRandom random;
  RecordingView view(p.records);
  double t = 0;
  generate(
      p.records, random, [&] { return t += 1; }, view);
  EXPECT_EQ(view.events, (std::vector<std::string>{"prepare", "header 1A", "best A 0", "header 1B",
                                                   "show 1B 128", "best B 128", "header 1C",
                                                   "show 1C 128", "best C 128"}));
}

TEST(Iterations, NoLayoutShownLeavesAnEmptyBestLayoutRatedZero) {
  Problem p(2, 2, 1);
  p.squares({1, 1});
  p.code(1, 2, 'X');  // -2048 every time
  ProgramRandom random;
  RecordingView view(p.records);
  double t = 0;
  generate(
      p.records, random, [&] { return t += 1; }, view);
  EXPECT_EQ(p.records.best_rating, 0);
  EXPECT_EQ(p.records.best_layout(1, 1), 0);
  EXPECT_EQ(p.records.best_layout(1, 2), 0);
  EXPECT_EQ(view.events.back(), "best C 0");
  // No layout was drawn, yet the layout grid holds the last one laid, as the sweep leaves it.
  const int first = p.records.layout_grid(1, 1);
  EXPECT_TRUE((first == 1 || first == 2) && p.records.layout_grid(1, 2) == 3 - first)
      << first << " " << static_cast<int>(p.records.layout_grid(1, 2));
}

TEST(Iterations, AFractionalLayoutCountRunsItsWholePart) {
  Problem p(2, 2, 1);
  p.squares({1, 1});
  p.records.layouts_per_iteration = 2.7F;
  ProgramRandom random;
  RecordingView view(p.records);
  double t = 0;
  generate(
      p.records, random, [&] { return t += 1; }, view);
  EXPECT_EQ(std::count_if(view.events.begin(), view.events.end(),
                          [](const std::string& e) { return e.rfind("header", 0) == 0; }),
            6);
}

}  // namespace
}  // namespace kovir
