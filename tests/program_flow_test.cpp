// Whole runs of the program on the headless backend, as a user meets them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "presentation/optimum_screen.h"
#include "support/fake_printer.h"
#include "support/problems.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::FakePrinter;
using testing::ReplaySession;

// 100 x 60, side 10, 3 departments of 500, 100 and 200, the chart A, E, U (so that every layout
// rates 0 or more and iteration A shows every layout, whatever the random source draws);
// `layouts` per iteration. Ends as the chart is confirmed.
std::string small_problem(const std::string& layouts = "") {
  return std::string(testing::kPastHelp) + "100{Enter}60{Enter}3{Enter}{Enter}{Enter}" + layouts +
         "{Enter}{Enter}{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}"
         "{Space}";
}

// The wait lets the one-second pauses before a layout run out before the key is pressed.
constexpr const char* kGoOn = "{wait 5}{Enter}";

TEST(ProgramFlow, AWholeProblemLeavesTheChartPromptAndThenTheFirstLayout) {
  ReplaySession chart(small_problem().substr(0, small_problem().size() - 7));
  EXPECT_EQ(chart.text(22, 18, 46), " ║ < MODIFY = BckSpc >   < Continue = Spc > ║ ");
  ReplaySession s(small_problem());
  // The chart is gone: the whole page was cleared before generation.
  EXPECT_EQ(s.text(2, 30, 18), std::string(18, ' '));
  EXPECT_EQ(s.page().display_colour_of(0), 8);
  EXPECT_EQ(s.text(1, 1, 49), "Layout 1 A             TOTAL  CLOSENESS  RATING =");
  EXPECT_EQ(s.text(1, 50, 1), " ");
  EXPECT_EQ(s.screen().glyph_colour(1, 1), 14);
  EXPECT_EQ(s.text(20, 1, 11), "╔═════════╗");
  EXPECT_EQ(s.text(21, 1, 11), "║<BackSpc>║");
  EXPECT_EQ(s.text(22, 1, 11), "║  Print  ║");
  EXPECT_EQ(s.text(23, 1, 11), "╚═════════╝");
  EXPECT_EQ(s.text(20, 69, 12), "╔══════════╗");
  EXPECT_EQ(s.text(21, 69, 12), "║ <Enter>  ║");
  EXPECT_EQ(s.text(22, 69, 12), "║ Continue ║");
  EXPECT_EQ(s.text(23, 69, 12), "╚══════════╝");
  EXPECT_EQ(s.screen().glyph_colour(21, 2), 15);
  EXPECT_EQ(s.text(4, 2, 8), "■ DEP 1 ");
  EXPECT_EQ(s.text(6, 70, 8), "Area 200");
  EXPECT_EQ(s.page().pixel(109, 94), 14);  // the layout area's border: (110, 95)-(510, 275)
  EXPECT_EQ(s.page().pixel(511, 276), 14);
}

TEST(ProgramFlow, TheIterationNoticeWithItsTone) {
  ReplaySession s(small_problem() + kGoOn);
  EXPECT_EQ(s.text(1, 67, 13), "BEST TILL NOW");
  EXPECT_NE(s.text(2, 72, 4), "    ");
  EXPECT_EQ(s.screen().glyph_colour(1, 67), 7);
  ASSERT_GE(s.backend().tones().size(), 4U);
  EXPECT_FLOAT_EQ(s.backend().tones()[3].frequency_hz, 800);
  EXPECT_FLOAT_EQ(s.backend().tones()[3].duration_ticks, 0.5F);
  // Only the layout area was cleared for the next header: the legend stays.
  EXPECT_EQ(s.text(4, 2, 8), "■ DEP 1 ");
}

TEST(ProgramFlow, AKeyTypedDuringAPauseIsTakenByTheNextWait) {
  // The Enter ends the preparation pause and then continues past the first shown layout.
  ReplaySession s(small_problem() + "{Enter}");
  EXPECT_EQ(s.text(1, 67, 13), "BEST TILL NOW");
}

TEST(ProgramFlow, TheOptimumScreenAfterTheAnimation) {
  // Keys other than Space during the animation are dropped one per ring; Esc among them.
  const std::string keys = small_problem() + kGoOn + kGoOn + kGoOn + "{wait 2}{Esc}{Enter}x{Space}";
  ReplaySession s(keys);
  EXPECT_EQ(s.text(1, 25, 29), "O P T I M U M     L A Y O U T");
  EXPECT_EQ(s.text(2, 28, 20), "CLOSENESS  RATING = ");
  EXPECT_EQ(s.text(21, 69, 12), "║ <Escape> ║");
  EXPECT_EQ(s.text(22, 69, 12), "║   Quit   ║");
  EXPECT_EQ(s.end(), EndReason::ScriptDone);  // still at the menu
  ReplaySession quit(keys + "{Enter}{Space}{Up}{Esc}");
  EXPECT_EQ(quit.end(), EndReason::Quit);
  EXPECT_EQ(quit.text(21, 69, 12), std::string(12, ' '));
}

// The letters of a printout back into a grid, and its rating by brute force.
float rating_of_printout(const std::vector<std::string>& rows) {
  const std::map<std::pair<int, int>, float> value = {{{1, 2}, 64}, {{1, 3}, 16}, {{2, 3}, 0}};
  std::set<std::pair<int, int>> touching;
  const auto cell = [&](std::size_t r, std::size_t c) -> int {
    const std::string& row = rows[r];
    return row[c * 2] >= 'A' && row[c * 2] <= 'O' ? row[c * 2] - '@' : 0;
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < 10; ++c) {
      const int here = cell(r, c);
      if (here == 0) continue;
      for (const auto& [nr, nc] : {std::pair{r, c + 1}, {r + 1, c}}) {
        if (nr >= rows.size() || nc >= 10) continue;
        const int other = cell(nr, nc);
        if (other != 0 && other != here)
          touching.insert({std::min(here, other), std::max(here, other)});
      }
    }
  }
  float total = 0;
  for (const auto& pair : touching) total += value.at(pair);
  return total * 2;
}

// The printouts in a printer's text, each as its rows and its rating.
struct Printouts {
  std::vector<std::vector<std::string>> rows{1};
  std::vector<float> ratings;
};
Printouts printouts_in(const std::string& text) {
  Printouts p;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("TOTAL  CLOSENESS  RATING =", 0) == 0) {
      p.ratings.push_back(std::strtof(line.c_str() + 26, nullptr));
      p.rows.emplace_back();
    } else if (line[0] != '.') {
      p.rows.back().push_back(line);
    }
  }
  return p;
}

// A layout printed from its screen, then the optimum printed at the end (which ends the program).
std::string printing_run() {
  return small_problem("2") + "{wait 5}{Backspace}{Space}{Enter}{Enter}" +
         "{wait 30}{Enter}{wait 30}{Enter}{wait 30}{Enter}{wait 30}{Enter}"
         "{wait 30}{Enter}{wait 2}{Space}{Backspace}{Space}{Enter}";
}

void expect_two_printouts_that_agree(const std::string& text) {
  const Printouts p = printouts_in(text);
  ASSERT_EQ(p.ratings.size(), 2U);
  for (std::size_t k = 0; k < 2; ++k) {
    ASSERT_EQ(p.rows[k].size(), 6U);
    EXPECT_EQ(rating_of_printout(p.rows[k]), p.ratings[k]) << k;
  }
}

TEST(ProgramFlow, PrintingALayoutAndTheOptimumAgreesWithTheirRatings) {
  FakePrinter printer;
  ReplaySession s(printing_run(), {}, 0, &printer);
  EXPECT_EQ(s.end(), EndReason::Quit);  // the printout at the end ends the program
  expect_two_printouts_that_agree(printer.text);
  EXPECT_EQ(printer.jobs, 2);
}

TEST(ProgramFlow, TheSameRunThroughKovirReplayWithAFilePrinter) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kovir-print-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "keys.txt") << printing_run();
  const std::string command = std::string(KOVIR_REPLAY_PATH) + " --keys-file '" +
                              (dir / "keys.txt").string() +
                              "' --printer 'file:" + (dir / "out.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::stringstream text;
  text << std::ifstream(dir / "out.txt").rdbuf();
  expect_two_printouts_that_agree(text.str());
  EXPECT_NE(text.str().find("■ "), std::string::npos);  // unused squares, in UTF-8
  fs::remove_all(dir);
}

TEST(ProgramFlow, BackspaceAtTheClosingPromptResetsEverything) {
  ReplaySession s(std::string(testing::kPastHelp) +
                  "100{Enter}60{Enter}5{Enter}e{Enter}250{Enter}3{Enter}20{Enter}{Backspace}"
                  "80{Enter}40{Enter}");
  EXPECT_EQ(s.text(13, 49, 3), "80█");  // the entry panel drawn over the old replies
  EXPECT_EQ(s.text(13, 70, 2), "40");
  EXPECT_EQ(s.text(15, 33, 2), "██");
  EXPECT_EQ(s.text(22, 57, 4), "████");
  EXPECT_EQ(s.page().pixel(450, 300), 14);  // the message box is gone under the panel
  EXPECT_EQ(s.text(9, 22, 38), " PLANT  LAY-OUT  GENERATING  SOFTWARE ");  // the title stands
  EXPECT_EQ(s.end(), EndReason::ScriptDone);
}

TEST(ProgramFlow, EscAtTheClosingPromptEndsTheProgram) {
  ReplaySession s(std::string(testing::kPastHelp) +
                  "100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}more");
  EXPECT_EQ(s.end(), EndReason::Quit);
  EXPECT_EQ(s.backend().keys_left(), 4U);
}

}  // namespace
}  // namespace kovir
