#include "app/outputs/run_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <tuple>
#include <vector>

#include "app/outputs/study_json.h"
#include "app/program/program.h"
#include "shell/records.h"
#include "support/fake_printer.h"
#include "support/replay_session.h"
#include "support/report_rating.h"
#include "support/study_problems.h"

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
    // The report wraps the screens and this object wraps the report, so a call goes engine, spy,
    // report, screens. The forwarding methods below use next_ unchecked, so this must be called
    // before them.
    next_ = &report_.watching(screens);
    return *this;
  }
  void layout_seeded(double s) override { report_.layout_seeded(s); }
  void generation_done(const Records& r) override { report_.generation_done(r); }

  void prepare() override { next_->prepare(); }
  void header(int layout, int iteration) override { next_->header(layout, iteration); }
  void built(int layout, int iteration, const Records& r, LayoutMaker& maker) override {
    next_->built(layout, iteration, r, maker);
  }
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
  // Not owned; null until watching() is called.
  GenerationView* next_ = nullptr;
};

// A line that is not JSON makes the parse throw and so fails the test; a file that can't be opened
// gives an empty list, which the size checks catch.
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

const RunFacts kFacts = {"kovir-replay", "1.2.3", "file:out.txt", {{"printer", "file:out.txt"}}};

class Report : public ::testing::Test {
 protected:
  // The process number keeps test processes running side by side apart. The folder is removed
  // after each test because a report refuses a file that already exists.
  fs::path dir = fs::temp_directory_path() / ("kovir-report-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Report, LayoutsReRateToTheirRatingsAndTheShownOnesAreThoseTheScreensShowed) {
  RunReport report((dir / "run.jsonl").string(), kFacts);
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
  // The last lines go into the file beside the optimum layout screen: every line is there once
  // the report is asked.
  ASSERT_EQ(report.failure(), std::nullopt);

  const auto all = lines_of(dir / "run.jsonl");
  ASSERT_EQ(all.size(), 1U + 1U + 15U + 1U + 1U);  // run, problem, layouts, study, end
  EXPECT_EQ(testing::report_faults(all), std::vector<std::string>{});
  const std::vector<json> lines(all.begin() + 1, all.end());  // from the problem line
  const json& problem = lines.front();
  EXPECT_EQ(problem["type"], "problem");
  EXPECT_EQ(problem["department_count"], 4);
  EXPECT_EQ(problem["department_letters"], json({"A", "B", "C", "D"}));
  EXPECT_EQ(problem["grid_columns"], 10);
  EXPECT_EQ(problem["unit_square_counts"], json({15, 10, 8, 7}));
  EXPECT_EQ(problem["closeness_codes"], json({{"A", "X", "E"}, {"I", "O"}, {"A"}}));
  EXPECT_EQ(problem["layouts_per_iteration"], 5);

  std::vector<std::tuple<std::string, int, float>> shown;
  json best_grid;
  json best_number;
  float best_rating = 0;
  int printed = 0;
  bool x_pair_touched = false;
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
      best_number = {layout["iteration"], layout["layout"]};
      best_rating = rating;
    }
    if (layout["printed"]) ++printed;
    // A and C are coded X: where they touch, that pair alone takes 2048 off the rating.
    const json x_pair = {{"departments", {"A", "C"}}, {"code", "X"}, {"adds", -2048}};
    const json& touching = layout["touching"];
    x_pair_touched |= std::find(touching.begin(), touching.end(), x_pair) != touching.end();
  }
  EXPECT_TRUE(x_pair_touched);
  EXPECT_EQ(shown, spy.shown);
  EXPECT_EQ(printed, 1);
  for (std::size_t k = 1; k <= 15; ++k) {
    if (!lines[k]["shown"]) continue;
    EXPECT_TRUE(lines[k]["printed"]) << "the first shown layout is the printed one";
    break;
  }
  EXPECT_EQ(lines.back()["type"], "end");
  EXPECT_EQ(lines.back()["best_rating"].get<float>(), best_rating);
  EXPECT_EQ(lines.back()["best_layout"], best_grid);
  EXPECT_EQ(json({lines.back()["best_iteration"], lines.back()["best_layout_number"]}),
            best_number);
  // Iteration A's threshold is the minimum entered, B's the best rating of A.
  EXPECT_EQ(lines[1]["threshold"], problem["minimum_rating"]);
  float best_of_a = 0;
  for (std::size_t k = 1; k <= 5; ++k) {
    if (lines[k]["best"]) best_of_a = lines[k]["rating"].get<float>();
  }
  EXPECT_EQ(lines[6]["threshold"].get<float>(), best_of_a);
}

// A whole run as kRun goes, on a plant of `plant` ("100{Enter}60{Enter}"), `per_iteration`
// layouts an iteration and the codes `codes` of the six pairs (each with its Enter).
std::string whole_run(const std::string& plant, int per_iteration, const std::string& codes) {
  std::string keys = std::string(testing::kPastHelp) + plant + "4{Enter}{Enter}{Enter}" +
                     std::to_string(per_iteration) +
                     "{Enter}{Enter}{Enter}{Enter}1500{Enter}1000{Enter}800{Enter}700{Enter}"
                     "{Space}" +
                     codes + "{Space}{wait 5}{Backspace}{Space}{Enter}{Enter}";
  for (int k = 0; k < 3 * per_iteration; ++k) keys += "{wait 3}{Enter}";
  return keys + "{wait 2}{Space}";
}

// The report writes its lines without the JSON library, and the study beside the run: for runs
// whose choices are found by levels and drawn at random (every pair U: every position drawn,
// some departments drawn again), on two plants, every line is what the
// library writes of its own reading of it, the selection of each layout is the steps worked
// from its seed, and the study line is the study worked out at the end.
TEST_F(Report, EveryLineIsWrittenAsTheJsonLibraryWritesItAndTellsWhatTheRunHad) {
  const std::string codes = "a{Enter}x{Enter}e{Enter}i{Enter}o{Enter}a{Enter}";
  const std::string every_u = "u{Enter}u{Enter}u{Enter}u{Enter}u{Enter}u{Enter}";
  const std::pair<const char*, std::string> cases[] = {
      {"levels and draws", whole_run("100{Enter}60{Enter}", 5, codes)},
      {"every pair U", whole_run("100{Enter}60{Enter}", 9, every_u)},
      {"a plant of 12 x 5 squares", whole_run("120{Enter}50{Enter}", 6, codes)},
  };
  for (const auto& [name, script] : cases) {
    SCOPED_TRACE(name);
    const fs::path path = dir / (std::string(name) + ".jsonl");
    Records records;
    {
      RunReport report(path.string(), kFacts);
      FakePrinter printer;
      Printer& watched = report.watching_printer(printer);
      ReplaySession run(
          script, [&](Machine& m) { run_program(m, records, &report); }, 7000, &watched);
    }
    std::vector<std::string> texts;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) texts.push_back(line);
    int layouts = 0;
    int draws = 0;
    bool study = false;
    for (const std::string& text : texts) {
      const nlohmann::ordered_json line = nlohmann::ordered_json::parse(text);
      EXPECT_EQ(line.dump(), text);
      if (line["type"] == "layout") {
        ++layouts;
        EXPECT_EQ(line["selection"], selection_steps(records, line["seed_clock_s"].get<double>()))
            << text;
        for (const auto& step : line["selection"]) draws += step.contains("draws") ? 1 : 0;
      }
      if (line["type"] == "study") {
        study = true;
        EXPECT_EQ(line, study_line(records, {}));
      }
    }
    EXPECT_GT(layouts, 5);
    EXPECT_GT(draws, 0);
    EXPECT_TRUE(study);
  }
}

// The study begun beside the run is the study at the end of generation, with the exchange from
// the run's best; when the problem at the end is not the one begun with (another chart, other
// counts, another minimum), the study is that of the problem at the end.
TEST(StudyBeside, IsTheStudyOfTheProblemAtTheEnd) {
  std::mt19937 gen(23);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int n = 3 + trial % 5;
    testing::Problem p = testing::study_problem(gen, {n, 7, 5, "AEIO"[trial % 4], "AEIOUX"});
    Records begun = p.records;
    Records at_end = p.records;
    // The run's best: an order laid by the sweep.
    at_end.best_layout = study::Layouts(at_end).grid(testing::every_order(n)[gen() % 6]);
    switch (trial % 4) {
      case 1:
        at_end.closeness_value_chart(1, 2) = at_end.closeness_value_chart(2, 1) = 16;
        break;
      case 2:
        at_end.unit_square_counts[1] += 1;
        break;
      case 3:
        at_end.minimum_degree_rank = at_end.minimum_degree_rank == 1 ? 2 : 1;
        break;
      default:
        break;
    }
    const std::vector<std::vector<float>> flows =
        trial % 2 == 0 ? std::vector<std::vector<float>>{}
                       : std::vector<std::vector<float>>(std::size_t(n),
                                                         std::vector<float>(std::size_t(n), 3));
    StudyBeside beside;
    beside.begin(begun, flows);
    EXPECT_EQ(beside.line(at_end, flows), study_line(at_end, flows));
  }
}

TEST_F(Report, ARunEndedOnAShownLayoutKeepsThatLayoutsLineAndARefusedPrintoutIsNotPrinted) {
  // Three departments coded A, E, U: every layout rates 0 or more, so layout 1 A is shown.
  const std::string script = std::string(testing::kPastHelp) +
                             "100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                             "{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}"
                             "{Space}{wait 5}{Backspace}";
  {
    // Printed to a printer that is never ready: the layout is not printed.
    RunReport report((dir / "cut.jsonl").string(), kFacts);
    NoPrinter none;
    Printer& watched = report.watching_printer(none);
    // Declared after the report and the printer, so it is destroyed before them.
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
  // Run, problem and one layout: a run cut short has no end line.
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[2]["type"], "layout");
  EXPECT_EQ(lines[2]["shown"], true);
  EXPECT_EQ(lines[2]["printed"], false);
  EXPECT_EQ(brute_force_rating(lines[2]["grid"], lines[1]["closeness_codes"]),
            lines[2]["rating"].get<float>());
  EXPECT_EQ(testing::report_faults(lines), std::vector<std::string>{});
}

// Seconds since the epoch of an ISO 8601 date and time with its offset, or -1 if it is none.
long long epoch_seconds(const std::string& text) {
  std::tm t{};
  char sign = 0;
  int offset_h = 0;
  int offset_min = 0;
  int length = 0;
  // %n stores the characters read and is not counted in the result, hence 9. The widths are only
  // upper limits, so the length of 25 is what rejects a month written as "1".
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &t.tm_year, &t.tm_mon,
                  &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec, &sign, &offset_h, &offset_min,
                  &length) != 9 ||
      length != 25 || (sign != '+' && sign != '-')) {
    return -1;
  }
  // tm counts years from 1900 and months from 0.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  const long long offset_s = (sign == '-' ? -1 : 1) * (offset_h * 3600LL + offset_min * 60LL);
  // timegm takes the fields as UTC whatever the local zone, so the offset is taken off: 12:00 at
  // +02:00 is 10:00 UTC.
  return static_cast<long long>(::timegm(&t)) - offset_s;
}

TEST_F(Report, TheRunLineTellsTheProgramItsVersionTheTimeThePrinterAndTheOptions) {
  const RunFacts facts = {"kovir",
                          "1.2.3",
                          "pdf:/tmp/a\xff.pdf",
                          {{"printer", "pdf:/tmp/a\xff.pdf"}, {"paper", "a4"}, {"keys-file", "k"}}};
  { RunReport report((dir / "run.jsonl").string(), facts); }
  const auto lines = lines_of(dir / "run.jsonl");
  ASSERT_EQ(lines.size(), 1U);
  const json& run = lines[0];
  EXPECT_EQ(run["type"], "run");
  EXPECT_EQ(run["program"], "kovir");
  EXPECT_EQ(run["version"], "1.2.3");
  // A byte that is no UTF-8 stands as U+FFFD, so the line stays JSON.
  EXPECT_EQ(run["printer"], "pdf:/tmp/a\uFFFD.pdf");
  EXPECT_EQ(run["options"],
            json({{"printer", "pdf:/tmp/a\uFFFD.pdf"}, {"paper", "a4"}, {"keys-file", "k"}}));
  const long long started = epoch_seconds(run["started"].get<std::string>());
  // Both sides are absolute times, so the zone doesn't matter, and the -1 of a malformed text is
  // far outside the minute allowed.
  EXPECT_LE(std::llabs(started - static_cast<long long>(std::time(nullptr))), 60) << run["started"];
}

TEST_F(Report, AnExistingFileIsNeverOverwritten) {
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the report tries it.
  std::ofstream(dir / "old.jsonl") << "kept\n";
  EXPECT_THROW(RunReport((dir / "old.jsonl").string(), kFacts), ReportError);
  EXPECT_THROW(RunReport((dir / "no-such-folder" / "r.jsonl").string(), kFacts), ReportError);
  std::stringstream text;
  text << std::ifstream(dir / "old.jsonl").rdbuf();
  // The refusal must come before anything is truncated or appended.
  EXPECT_EQ(text.str(), "kept\n");
}

}  // namespace
}  // namespace kovir
