#include "app/run_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <tuple>
#include <vector>

#include "app/program.h"
#include "shell/records.h"
#include "support/fake_printer.h"
#include "support/replay_session.h"
#include "support/report_rating.h"

namespace kovir {
namespace {

using nlohmann::json;
using testing::brute_force_rating;
using testing::FakePrinter;
using testing::ReplaySession;
namespace fs = std::filesystem;

// What the engine asked the screens to show, seen between the engine and the report.
class ShownLayouts final : public RunObserver, public GenerationView {
 public:
  explicit ShownLayouts(RunReport& report) : report_(report) {}
  void problem_entered(const Records& r) override { report_.problem_entered(r); }
  GenerationView& watching(GenerationView& screens) override {
    next_ = &report_.watching(screens);
    return *this;
  }
  void layout_seeded(double s) override { report_.layout_seeded(s); }
  void generation_done(const Records& r) override { report_.generation_done(r); }

  void prepare() override { next_->prepare(); }
  void header(int layout, int iteration) override { next_->header(layout, iteration); }
  void show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) override {
    shown.emplace_back(std::string(1, static_cast<char>(64 + iteration)), layout, rating);
    next_->show(layout, iteration, rating, grid);
  }
  void iteration_done(int iteration, float best) override {
    next_->iteration_done(iteration, best);
  }

  std::vector<std::tuple<std::string, int, float>> shown;

 private:
  RunReport& report_;
  GenerationView* next_ = nullptr;
};

std::vector<json> lines_of(const fs::path& path) {
  std::vector<json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// Four departments with every code but U between them (X makes some layouts rate below the
// minimum of 0), five layouts an iteration; the first shown layout is printed; Enter on every
// shown layout after its pause; the optimum's menu.
const std::string kRun = std::string(testing::kPastHelp) +
                         "100{Enter}60{Enter}4{Enter}{Enter}{Enter}5{Enter}{Enter}{Enter}{Enter}"
                         "1500{Enter}1000{Enter}800{Enter}700{Enter}{Space}"
                         "a{Enter}x{Enter}e{Enter}i{Enter}o{Enter}a{Enter}{Space}"
                         "{wait 5}{Backspace}{Space}{Enter}{Enter}"
                         "{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}"
                         "{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}"
                         "{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}"
                         "{wait 3}{Enter}{wait 3}{Enter}{wait 3}{Enter}{wait 2}{Space}";

class Report : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kovir-report-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Report, LayoutsReRateToTheirRatingsAndTheShownOnesAreThoseTheScreensShowed) {
  RunReport report((dir / "run.jsonl").string());
  FakePrinter printer;
  Printer& watched = report.watching_printer(printer);
  ShownLayouts spy(report);
  ReplaySession run(
      kRun,
      [&](Machine& m) {
        Records records;
        run_program(m, records, &spy);
      },
      40000, &watched);
  ASSERT_EQ(run.text(1, 25, 29), "O P T I M U M     L A Y O U T");

  const auto lines = lines_of(dir / "run.jsonl");
  ASSERT_EQ(lines.size(), 1U + 15U + 1U);
  const json& problem = lines.front();
  EXPECT_EQ(problem["type"], "problem");
  EXPECT_EQ(problem["department_count"], 4);
  EXPECT_EQ(problem["grid_columns"], 10);
  EXPECT_EQ(problem["unit_square_counts"], json({15, 10, 8, 7}));
  EXPECT_EQ(problem["closeness_codes"], json({{"A", "X", "E"}, {"I", "O"}, {"A"}}));
  EXPECT_EQ(problem["layouts_per_iteration"], 5);

  std::vector<std::tuple<std::string, int, float>> shown;
  json best_grid;
  float best_rating = 0;
  int printed = 0;
  for (std::size_t k = 1; k <= 15; ++k) {
    const json& layout = lines[k];
    ASSERT_EQ(layout["type"], "layout");
    const float rating = layout["rating"].get<float>();
    EXPECT_EQ(brute_force_rating(layout["grid"], problem["closeness_codes"]), rating) << k;
    EXPECT_EQ(layout["grid"].size(), 6U);
    EXPECT_EQ(layout["placement_order"].size(), 4U);
    EXPECT_EQ(layout["layout"], static_cast<int>((k - 1) % 5 + 1));
    EXPECT_EQ(layout["shown"], rating >= layout["threshold"].get<float>()) << k;
    if (layout["shown"]) {
      shown.emplace_back(layout["iteration"], layout["layout"], rating);
    }
    if (layout["best"]) {
      best_grid = layout["grid"];
      best_rating = rating;
    }
    if (layout["printed"]) ++printed;
  }
  EXPECT_EQ(shown, spy.shown);
  EXPECT_EQ(testing::report_faults(lines), std::vector<std::string>{});
  EXPECT_EQ(printed, 1);
  for (std::size_t k = 1; k <= 15; ++k) {
    if (!lines[k]["shown"]) continue;
    EXPECT_TRUE(lines[k]["printed"]) << "the first shown layout is the printed one";
    break;
  }
  EXPECT_EQ(lines.back()["type"], "end");
  EXPECT_EQ(lines.back()["best_rating"].get<float>(), best_rating);
  EXPECT_EQ(lines.back()["best_layout"], best_grid);
  // Iteration A's threshold is the minimum entered, B's the best rating of A.
  EXPECT_EQ(lines[1]["threshold"], problem["minimum_rating"]);
  float best_of_a = 0;
  for (std::size_t k = 1; k <= 5; ++k) {
    if (lines[k]["best"]) best_of_a = lines[k]["rating"].get<float>();
  }
  EXPECT_EQ(lines[6]["threshold"].get<float>(), best_of_a);
}

TEST_F(Report, ARunEndedOnAShownLayoutKeepsThatLayoutsLineAndARefusedPrintoutIsNotPrinted) {
  // Three departments coded A, E, U: every layout rates 0 or more, so layout 1 A is shown.
  const std::string script = std::string(testing::kPastHelp) +
                             "100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                             "{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}"
                             "{Space}{wait 5}{Backspace}";
  {
    // Printed to a printer that is never ready: the layout is not printed.
    RunReport report((dir / "cut.jsonl").string());
    NoPrinter none;
    Printer& watched = report.watching_printer(none);
    ReplaySession run(
        script,
        [&](Machine& m) {
          Records records;
          run_program(m, records, &report);
        },
        0, &watched);
    ASSERT_EQ(run.end(), EndReason::ScriptDone);
    ASSERT_EQ(run.text(20, 23, 32), "║  The Printer is Not Ready !  ║");
  }
  const auto lines = lines_of(dir / "cut.jsonl");
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[1]["type"], "layout");
  EXPECT_EQ(lines[1]["shown"], true);
  EXPECT_EQ(lines[1]["printed"], false);
  EXPECT_EQ(brute_force_rating(lines[1]["grid"], lines[0]["closeness_codes"]),
            lines[1]["rating"].get<float>());
}

TEST_F(Report, AnExistingFileIsNeverOverwritten) {
  std::ofstream(dir / "old.jsonl") << "kept\n";
  EXPECT_THROW(RunReport((dir / "old.jsonl").string()), ReportError);
  EXPECT_THROW(RunReport((dir / "no-such-folder" / "r.jsonl").string()), ReportError);
  std::stringstream text;
  text << std::ifstream(dir / "old.jsonl").rdbuf();
  EXPECT_EQ(text.str(), "kept\n");
}

}  // namespace
}  // namespace kovir
