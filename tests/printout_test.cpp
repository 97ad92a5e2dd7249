#include "presentation/printout.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fake_printer.h"
#include "support/problems.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::FakePrinter;
using testing::Problem;
using testing::ReplaySession;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct PrintRun {
  Problem problem;
  FakePrinter printer;
  bool returned = false;
  std::unique_ptr<ReplaySession> session;

  PrintRun(int columns, int rows, int department = 1)
      : problem(15, static_cast<float>(columns), static_cast<float>(rows)) {
    for (int i = 1; i <= rows; ++i) {
      for (int j = 1; j <= columns; ++j) {
        problem.records.layout_grid(i, j) = static_cast<LayoutCell>(department);
      }
    }
  }
  void print(std::string_view keys) {
    session = std::make_unique<ReplaySession>(
        keys,
        [this](Machine& m) {
          m.console().set_colour(15);
          print_layout(m, problem.records);
          returned = true;
        },
        0, &printer);
  }
  std::string text(int row, int column, int length) const {
    return session->text(row, column, length);
  }
};

std::string repeat(const std::string& cell, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += cell;
  return s;
}

TEST(Printout, FortyColumnsIsOneStripOfEightyCharacterLines) {
  PrintRun run(40, 2);
  run.problem.records.printed_rating = 128;
  run.print("{Space}{Enter}");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(lines_of(run.printer.text),
            (std::vector<std::string>{repeat("A ", 40), repeat("A ", 40), std::string(80, '.'),
                                      "TOTAL  CLOSENESS  RATING = 128 "}));
  EXPECT_EQ(run.printer.jobs, 1);
  EXPECT_FALSE(run.printer.open);
}

TEST(Printout, TheScreenCopyAndItsPrompts) {
  PrintRun run(40, 2);
  run.print("");  // stops at the first Space prompt
  EXPECT_EQ(run.text(1, 1, 80), repeat("A ", 40));
  EXPECT_EQ(run.text(2, 1, 80), repeat("A ", 40));
  EXPECT_EQ(run.text(3, 1, 80), std::string(80, '.'));
  EXPECT_EQ(run.text(23, 25, 28), " Press SpaceBar to Continue ");
  EXPECT_EQ(run.session->screen().glyph_colour(1, 1), 15);
  PrintRun end(40, 2);
  end.problem.records.printed_rating = -2048;
  end.print("x{Space}");  // other keys are taken and dropped
  EXPECT_EQ(end.text(22, 24, 32), "TOTAL  CLOSENESS  RATING =-2048 ");
  EXPECT_EQ(end.text(23, 25, 28), " Press  Enter  to  Continue ");
  EXPECT_EQ(end.text(1, 1, 4), "    ");  // the page was cleared after the strip
  EXPECT_FALSE(end.returned);
  PrintRun done(40, 2);
  done.print("{Space}{Enter}");
  EXPECT_EQ(done.text(22, 24, 10), "          ");  // cleared before returning
}

TEST(Printout, FortyOneColumnsPrintsASecondStripOfOneCellLines) {
  PrintRun run(41, 2, 15);
  run.print("{Space}{Space}{Enter}");
  EXPECT_EQ(
      lines_of(run.printer.text),
      (std::vector<std::string>{repeat("O ", 40), repeat("O ", 40), std::string(80, '.'), "O ",
                                "O ", std::string(80, '.'), "TOTAL  CLOSENESS  RATING = 0 "}));
}

TEST(Printout, EightyColumnsSeparatedOnlyByTheAutomaticLineEnd) {
  PrintRun run(80, 2);
  run.print("{Space}{Space}{Enter}");
  const auto lines = lines_of(run.printer.text);
  ASSERT_EQ(lines.size(), 7U);
  for (const int k : {0, 1, 3, 4}) EXPECT_EQ(lines[k], repeat("A ", 40)) << k;
  EXPECT_EQ(lines[2], std::string(80, '.'));
}

TEST(Printout, RowBandsOfTwentyOnTheScreen) {
  PrintRun twenty(3, 20);
  twenty.print("{Space}");  // after the band's prompt the dots stand alone on a fresh page
  EXPECT_EQ(twenty.text(1, 1, 80), std::string(80, '.'));
  EXPECT_EQ(twenty.text(2, 1, 6), "      ");
  PrintRun twenty_one(3, 21);
  twenty_one.print("{Space}");
  EXPECT_EQ(twenty_one.text(1, 1, 7), "A A A  ");
  EXPECT_EQ(twenty_one.text(2, 1, 80), std::string(80, '.'));
}

TEST(Printout, UnusedSquaresPrintAsSmallSquares) {
  PrintRun run(3, 1, 0);
  run.print("{Space}{Enter}");
  EXPECT_EQ(lines_of(run.printer.text)[0], "■ ■ ■ ");
  EXPECT_EQ(run.printer.text.find('\xFE'), std::string::npos);  // UTF-8, not the PC's byte
}

TEST(Printout, NotReadyOnTheFirstCellStopsAtOnce) {
  PrintRun run(3, 2);
  run.printer.not_ready_always = true;
  run.print("");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.printer.cancels, 1);  // the abandoned printout's job is dropped
  EXPECT_EQ(run.text(19, 23, 32), "╔══════════════════════════════╗");
  EXPECT_EQ(run.text(20, 23, 32), "║  The Printer is Not Ready !  ║");
  EXPECT_EQ(run.text(21, 23, 32), "╚══════════════════════════════╝");
  EXPECT_EQ(run.session->screen().glyph_colour(20, 26), 15);
  EXPECT_EQ(run.text(1, 1, 6), "      ");  // the screen copy stays empty
  // The next printout starts with the flag at 0 and prints once the printer is ready.
  run.printer.not_ready_always = false;
  run.returned = false;
  run.print("{Space}{Enter}");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.printer.cancels, 1);
  EXPECT_FALSE(run.printer.open);
  EXPECT_EQ(lines_of(run.printer.text)[0], "A A A ");
}

TEST(Printout, NotReadyOnALastColumnCellStopsAtTheNextRow) {
  PrintRun run(2, 3);
  run.printer.not_ready_pieces = {4};  // A, " ", A, then the last column's " " with its line end
  run.print("");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.text(1, 1, 4), "A A ");  // the screen copy of row 1 is complete
  EXPECT_EQ(run.text(2, 1, 2), "  ");    // row 2 stopped at its first cell
  EXPECT_EQ(run.printer.text, "A AA");   // the next row's letter goes out before the flag test
}

TEST(Printout, OtherFailuresFlashTheErrorAndTryThePieceAgain) {
  PrintRun run(2, 1);
  run.printer.other_failures = 3;
  run.print("{Space}{Enter}");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(lines_of(run.printer.text)[0], "A A ");
  EXPECT_EQ(run.printer.attempts, 3 + 4 + 80 + 2);
  // Mid-way, between two flashes of the message (see the file printer's test), row 23 holds the
  // blanks that cover it.
  PrintRun failing(2, 1);
  failing.printer.other_failures = 1000000;
  failing.print("");
  EXPECT_EQ(failing.session->end(), EndReason::ScriptDone);  // no hang: the replay's idle limit
  EXPECT_EQ(failing.text(23, 9, 29), std::string(29, ' '));
  EXPECT_EQ(failing.text(1, 1, 2), "  ");  // still on the first piece
}

}  // namespace
}  // namespace kovir
