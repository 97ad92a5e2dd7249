// The run book: what it holds of a run (every layout built with its rating, the best as the
// engine kept it, the pairs that make its rating), the outlines its layouts are drawn with, and
// the file it is written to. How a browser shows it is tested in e2e/run_book_browser.cpp.
#include "app/book/run_book.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "app/book/book_worker.h"
#include "app/book/layout_svg.h"
#include "app/book/run_book_page.h"
#include "app/book/run_book_parts.h"
#include "app/outputs/new_file.h"
#include "app/outputs/run_observers.h"
#include "app/outputs/run_report.h"
#include "app/problem/problem_file.h"
#include "app/problem/problem_typing.h"
#include "generation/rating.h"
#include "generation/sweep.h"
#include "platform/replay/key_script.h"
#include "support/random_problems.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

namespace fs = std::filesystem;

// Each instance owns one folder: the process id keeps parallel test programs apart, the random
// number keeps apart the folders of one program. The destructor deletes the folder with all it
// holds, so read a file before its TempDir goes out of scope.
struct TempDir {
  fs::path path = fs::temp_directory_path() /
                  ("kovir-book-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string name(const std::string& file) const { return (path / file).string(); }
};

// A file that cannot be opened gives an empty string, not an error: a test that looks for text
// then fails at its own expectation.
std::string read_text(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Types the whole example problem but stops short of confirming the relations chart. Callers
// append "{Space}" for that; without it the run ends with no problem in the book.
std::string example_keys() {
  return problem_keys(
             read_problem_file(std::string(KOVIR_SOURCE_DIR) + "/examples/press-shop.kovir.toml"))
      .whole();
}

// The waits let the one-second pause before each layout run out before the key.
std::string going_on(int layouts) {
  std::string keys;
  for (int k = 0; k < layouts; ++k) keys += "{wait 2}{Enter}";
  return keys;
}

// The program in-process, watched by a run report and a run book.
struct BookRun {
  TempDir dir;
  HeadlessBackend backend;
  NoPrinter printer;
  RunReport report;
  RunBook book;
  RunObservers observers;
  Session session;
  BookRun(const std::string& keys, double clock_s)
      : backend(parse_key_script(keys), clock_s),
        report(dir.name("report.jsonl"), {"kovir-replay", "0.1.0", "none", {}}),
        book(dir.name("book.html"), {"kovir-replay --book book.html", "press-shop", {}}),
        session(backend, printer, &observers) {
    observers.add(report);
    observers.add(book);
    session.run();
  }
  // The report's lines of `type`. The report goes on beside the run, so every line given is
  // asked to be in the file first (as the programs ask before they end).
  std::vector<nlohmann::json> report_lines(const std::string& type) const {
    if (report.failure()) return {};
    std::vector<nlohmann::json> lines;
    std::istringstream text(read_text(dir.name("report.jsonl")));
    for (std::string line; std::getline(text, line);) {
      const nlohmann::json j = nlohmann::json::parse(line);
      if (j["type"] == type) lines.push_back(j);
    }
    return lines;
  }
};

// One run watched by two books: one whose shown layouts are worked out beside the run, one
// whose are worked out at once as they are shown.
struct TwoBooks {
  HeadlessBackend backend;
  NoPrinter printer;
  RunBook beside{{"kovir-replay --book book.html", "p", {}}, RunBook::Work::Beside};
  RunBook at_once{{"kovir-replay --book book.html", "p", {}}, RunBook::Work::AtOnce};
  RunObservers observers;
  Session session;
  TwoBooks(const std::string& keys, double clock_s)
      : backend(parse_key_script(keys), clock_s), session(backend, printer, &observers) {
    observers.add(beside);
    observers.add(at_once);
    session.run();
  }
};

// The page of `c` at the date of `date`, and with every shown layout's outlines and steps worked
// out again while the page is made.
std::string page_at(RunBookContents c, const std::string& date) {
  c.date = date;
  return run_book_html(c);
}
std::string page_worked_again(RunBookContents c, const std::string& date) {
  for (BookLayout& l : c.layouts) {
    l.paths.reset();
    l.card.reset();
    l.steps_in_short.reset();
  }
  return page_at(std::move(c), date);
}

// A page without the date it was written at.
std::string undated(const std::string& page) {
  const std::regex date(" · written [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}</p>");
  return std::regex_replace(page, date, " · written </p>");
}

int count_of(const std::string& text, const std::string& needle) {
  int count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// Compares three accounts of one run: the book's contents, the report's lines and the session's
// own records. The written page is then checked against the same counts.
TEST(RunBook, HoldsEveryLayoutBuiltWithItsRatingAndTheBestAsTheEngineKeptIt) {
  BookRun run(example_keys() + "{Space}" + going_on(15) + "{wait 3}{Space}", 36000);
  const RunBookContents c = run.book.contents();
  const std::vector<nlohmann::json> layouts = run.report_lines("layout");
  ASSERT_EQ(c.layouts.size(), 15U);
  ASSERT_EQ(layouts.size(), 15U);
  EXPECT_TRUE(c.finished);
  int shown = 0;
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    const BookLayout& l = c.layouts[k];
    // The book counts iterations from 1, the report names them by letter: 64 + 1 is 'A', 64 + 2 is
    // 'B'.
    EXPECT_EQ(std::string(1, static_cast<char>(64 + l.iteration)), layouts[k]["iteration"]) << k;
    EXPECT_EQ(l.number, layouts[k]["layout"]) << k;
    // The JSON number is narrowed to float before the comparison, as the book holds floats and
    // equality is exact.
    EXPECT_EQ(l.threshold, layouts[k]["threshold"].get<float>()) << k;
    EXPECT_EQ(l.rating, layouts[k]["rating"].get<float>()) << k;
    EXPECT_EQ(l.shown, layouts[k]["shown"]) << k;
    // A rating equal to the threshold counts as shown.
    EXPECT_EQ(l.shown, l.rating >= l.threshold) << k;
    shown += l.shown ? 1 : 0;
  }
  // With at least two layouts shown, picking the best is a real choice.
  ASSERT_GT(shown, 1);
  const Records& r = run.session.records();
  const std::optional<std::size_t> best = best_layout_index(c.layouts);
  ASSERT_TRUE(best);
  EXPECT_EQ(c.layouts[*best].rating, r.best_rating);
  EXPECT_TRUE(layouts[*best]["best"].get<bool>());
  // The pairs that touch in the best layout make its rating.
  float sum = 0;
  for (const TouchingPair& p :
       touching_pairs(r.best_layout, r.grid_squares(), r.closeness_value_chart)) {
    sum += p.adds;
  }
  EXPECT_EQ(sum, r.best_rating);
  run.book.write();
  const std::string html = read_text(run.dir.name("book.html"));
  // Every layout has a circle, of class s if shown and h if not, but only shown layouts have a
  // card.
  EXPECT_EQ(count_of(html, "<circle class=\"s\""), shown);
  EXPECT_EQ(count_of(html, "<circle class=\"h\""), 15 - shown);
  EXPECT_EQ(count_of(html, "<figure class=\"card\""), shown);
  // The first character of number_text's result is left out of the search. The tags on both sides
  // pin the whole number, so 12 would not be found within 123.
  EXPECT_NE(html.find("class=\"sum\">" + number_text(r.best_rating).substr(1) + "<"),
            std::string::npos);
  EXPECT_NE(html.find("Problem file: <code>press-shop</code>"), std::string::npos);
}

// Each shown layout is drawn with the outlines made as the run showed it; laid again from its
// placement order, as a book's contents without them are, it is drawn the same.
TEST(RunBook, DrawsEachShownLayoutAsTheRunShowedIt) {
  BookRun run(example_keys() + "{Space}" + going_on(15) + "{wait 3}{Space}", 36000);
  RunBookContents c = run.book.contents();
  const std::string kept = run_book_html(c);
  int shown = 0;
  for (BookLayout& l : c.layouts) {
    if (l.shown) {
      ++shown;
      ASSERT_TRUE(l.paths) << l.number;
      const std::string id = "L-" + std::string(1, static_cast<char>(64 + l.iteration)) + "-" +
                             std::to_string(l.number);
      std::string card = "<figure class=\"card\" id=\"" + id + "\">";
      append_layout_svg(card, *l.paths, c.problem->grid_columns, c.problem->grid_rows, "layout",
                        id);
      EXPECT_NE(kept.find(card), std::string::npos) << id;
    } else {
      EXPECT_FALSE(l.paths) << l.number;
    }
    l.paths.reset();
    l.card.reset();
  }
  ASSERT_GT(shown, 1);
  EXPECT_EQ(run_book_html(c), kept);
}

TEST(RunBook, ARunEndedEarlyKeepsWhatWasBuiltSoFar) {
  // The script ends on the third layout's screen, as a window closed there would end it.
  BookRun early(example_keys() + "{Space}" + going_on(2) + "{wait 2}", 36000);
  const RunBookContents c = early.book.contents();
  EXPECT_FALSE(c.finished);
  EXPECT_EQ(c.layouts.size(), early.report_lines("layout").size());
  // A lower bound, since the script only promises that a third layout was reached; the exact
  // number comes from the report above.
  EXPECT_GE(c.layouts.size(), 3U);
  early.book.write();
  const std::string html = read_text(early.dir.name("book.html"));
  EXPECT_NE(html.find("ended before generation was over"), std::string::npos);
  EXPECT_EQ(count_of(html, "<circle class=\"s\"") + count_of(html, "<circle class=\"h\""),
            static_cast<int>(c.layouts.size()));
  // Ended before the chart was confirmed: a book with no problem in it.
  BookRun none(example_keys(), 0);
  EXPECT_FALSE(none.book.contents().problem);
  none.book.write();
  EXPECT_NE(read_text(none.dir.name("book.html")).find("before the relations chart was confirmed"),
            std::string::npos);
}

TEST(RunBook, TheWorkBesideTheRunMakesTheSamePageAsTheWorkDoneAtOnce) {
  std::mt19937 gen(3030);
  const auto typed = [&] {
    testing::TypedProblem p = testing::random_typed_problem(gen, false);
    while (true) {
      try {
        parse_problem(p.file_text(), "p.toml");
        return p.keys();
      } catch (const ProblemFileFaults&) {
        p = testing::random_typed_problem(gen, false);
      }
    }
  };
  struct Case {
    std::string what;
    std::string keys;
    double clock_s;
  };
  std::vector<Case> cases = {
      {"the example, whole", example_keys() + "{Space}" + going_on(15) + "{wait 3}{Space}", 36000},
      {"the example, ended on its third layout",
       example_keys() + "{Space}" + going_on(2) + "{wait 2}", 500},
      {"the example, ended in a layout's pause", example_keys() + "{Space}" + going_on(4), 7000}};
  for (int k = 0; k < 8; ++k) {
    cases.push_back({"random problem " + std::to_string(k) + ", whole",
                     typed() + "{Space}" + going_on(40) + "{wait 3}{Space}", 1000.0 * k});
    cases.push_back({"random problem " + std::to_string(k) + ", ended early",
                     typed() + "{Space}" + going_on(k % 3), 2000.0 * k + 1});
  }
  int shown = 0;
  for (const Case& c : cases) {
    TwoBooks run(c.keys, c.clock_s);
    const RunBookContents beside = run.beside.contents();
    const RunBookContents at_once = run.at_once.contents();
    ASSERT_TRUE(beside.problem) << c.what;
    for (const BookLayout& l : beside.layouts) {
      if (!l.shown) continue;
      ++shown;
      EXPECT_TRUE(l.paths && l.card && l.steps_in_short) << c.what << " " << l.number;
    }
    const std::string page = page_at(beside, beside.date);
    EXPECT_EQ(page, page_at(at_once, beside.date)) << c.what;
    EXPECT_EQ(page, page_worked_again(beside, beside.date)) << c.what;
    // The page as the book gives it: made beside the program once generation was over.
    EXPECT_EQ(undated(run.beside.html()), undated(page)) << c.what;
    EXPECT_EQ(undated(run.at_once.html()), undated(page)) << c.what;
  }
  EXPECT_GT(shown, 20);
}

TEST(RunBook, ItsWorkerDoesItsPiecesInOrderAndLeavesOffOneThatThrows) {
  // Each piece handed over as it is given, or with the next few given (and when settled).
  for (const bool soon : {false, true}) {
    for (const bool beside : {true, false}) {
      const std::string what = std::string(beside ? "beside" : "at once") + (soon ? ", soon" : "");
      std::vector<int> done;
      {
        BookWorker worker(beside);
        const auto give = [&](BookWorker::Piece piece) {
          if (soon) {
            worker.add_soon(std::move(piece));
          } else {
            worker.add(std::move(piece));
          }
        };
        for (int k = 0; k < 500; ++k) {
          give([&done, k] {
            if (k % 7 == 3) throw std::runtime_error("no room");
            done.push_back(k);
          });
          if (k == 250) {
            worker.settle();
            EXPECT_EQ(done.size(), 215U) << what;
          }
        }
        worker.settle();
        std::vector<int> expected;
        for (int k = 0; k < 500; ++k) {
          if (k % 7 != 3) expected.push_back(k);
        }
        EXPECT_EQ(done, expected) << what;
        give([&done] { done.push_back(-1); });
        worker.hand_over();
      }
      // Ended: the piece given last is done or left off, never done after.
      EXPECT_TRUE(done.back() == -1 || done.back() == 499) << what;
    }
  }
  // Told to end, a worker beside does what is given after no more.
  std::vector<int> done;
  {
    BookWorker worker;
    worker.add([&done] { done.push_back(1); });
    worker.settle();
    worker.end_soon();
    worker.add([&done] { done.push_back(2); });
    worker.settle();
  }
  EXPECT_EQ(done, std::vector<int>{1});
}

TEST(RunBook, ItsFileIsItsPage) {
  // Written ahead as generation ended, and written when asked where it ended before.
  for (const std::string& keys : {example_keys() + "{Space}" + going_on(15) + "{wait 3}{Space}",
                                  example_keys() + "{Space}" + going_on(2) + "{wait 2}"}) {
    BookRun run(keys, 36000);
    run.book.write();
    const std::string page = undated(run_book_html(run.book.contents()));
    EXPECT_EQ(undated(read_text(run.dir.name("book.html"))), page);
    EXPECT_EQ(undated(run.book.html()), page);
    // A second time the name is taken.
    EXPECT_THROW(run.book.write(), NewFileError);
  }
}

TEST(RunBook, NeedsNothingButItself) {
  BookRun run(example_keys() + "{Space}" + going_on(15) + "{wait 3}{Space}", 500);
  run.book.write();
  const std::string html = read_text(run.dir.name("book.html"));
  // Plain links within the page may stay, hence href is only refused when it starts with http.
  for (const char* fetching :
       {"<script", "<link", "<img", "@import", "src=", "href=\"http", "<iframe", "<object"}) {
    EXPECT_EQ(html.find(fetching), std::string::npos) << fetching;
  }
  // Every url() is a pattern of the page or the legend's picture, inside the page.
  for (auto at = html.find("url("); at != std::string::npos; at = html.find("url(", at + 1)) {
    // The lengths 5 and 20 are those of the two literals; they must change with the text, or
    // compare never gives 0.
    const bool inside =
        html.compare(at, 5, "url(#") == 0 || html.compare(at, 20, "url(\"data:image/svg+") == 0;
    EXPECT_TRUE(inside) << html.substr(at, 40);
  }
}

// The name is checked twice: when the book is made, and again when it is written, since a file can
// appear during the run. In both cases the user's file wins.
TEST(RunBook, IsANewFileOrNothing) {
  TempDir dir;
  const std::string existing = dir.name("kept.html");
  std::ofstream(existing) << "a user's page";
  EXPECT_THROW(RunBook(existing, {}), NewFileError);
  const std::string later = dir.name("later.html");
  const RunBook book(later, {});
  std::ofstream(later) << "written meanwhile";
  EXPECT_THROW(book.write(), NewFileError);
  EXPECT_EQ(read_text(later), "written meanwhile");
  // Just kept.html and later.html: the refused write leaves no extra file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

// ---- Outlines ------------------------------------------------------------------------------

// The winding number of every square's centre for the loops of an outline: each vertical run
// crossed on the way from the centre to the right counts its direction.
Table<int> windings(const std::string& path, GridSquares squares) {
  Table<int> winding(squares.rows, squares.columns);
  std::istringstream in(path);
  int x = 0;
  int y = 0;
  int start_x = 0;
  int start_y = 0;
  // An edge at x = 3 from y = 0 down to 2 adds 1 to columns 1 to 3 of rows 1 and 2; one at x = 1
  // going back up takes 1 from column 1, which leaves columns 2 and 3 inside. Corners are whole
  // numbers and centres end in .5, so no centre lies on an edge.
  const auto vertical = [&](int x0, int y0, int y1) {
    for (int row = 1; row <= squares.rows; ++row) {
      const double centre = row - 0.5;
      if (centre < std::min(y0, y1) || centre > std::max(y0, y1)) continue;
      for (int column = 1; column <= squares.columns; ++column) {
        if (column - 0.5 < x0) winding(row, column) += y1 > y0 ? 1 : -1;
      }
    }
  };
  char command = 0;
  while (in >> command) {
    // M is absolute, h and v are relative to the current point.
    int value = 0;
    if (command == 'M') {
      in >> start_x >> start_y;
      x = start_x;
      y = start_y;
    } else if (command == 'h') {
      in >> value;
      x += value;
    } else if (command == 'v') {
      in >> value;
      vertical(x, y, y + value);
      y += value;
    } else if (command == 'z') {
      // The closing line may itself be a vertical edge that no v command spells out, and must be
      // counted too.
      if (x == start_x && y != start_y) vertical(x, y, start_y);
      EXPECT_TRUE(x == start_x || y == start_y) << "a loop closed aslant";
      x = start_x;
      y = start_y;
    }
  }
  return winding;
}

// Exactly 1 is required, not merely nonzero: a hole's loop must run the other way round to bring
// its squares back to 0, and no square may be covered twice. Number 0 is checked like the
// departments.
void expect_outlines_cover_their_squares(const Table<LayoutCell>& grid, GridSquares squares) {
  const std::vector<std::string> outlines = department_outlines(grid, squares, 15);
  for (int d = 0; d <= 15; ++d) {
    const Table<int> winding = windings(outlines[static_cast<std::size_t>(d)], squares);
    for (int i = 1; i <= squares.rows; ++i) {
      for (int j = 1; j <= squares.columns; ++j) {
        ASSERT_EQ(winding(i, j), grid(i, j) == d ? 1 : 0)
            << "department " << d << " at row " << i << ", column " << j << ": "
            << outlines[static_cast<std::size_t>(d)];
      }
    }
  }
}

TEST(LayoutSvg, EachOutlineCoversExactlyItsDepartmentsSquares) {
  // A fixed seed, used through plain remainders, gives the same 200 grids on every run, so a
  // failure can be repeated.
  std::mt19937 gen(5);
  for (int k = 0; k < 200; ++k) {
    const int columns = 1 + static_cast<int>(gen() % 30);
    const int rows = 1 + static_cast<int>(gen() % 20);
    Table<LayoutCell> grid(rows, columns);
    const int departments = 1 + static_cast<int>(gen() % 15);
    if (k % 2 == 0) {
      // Scattered squares: holes, islands and squares touching at a corner only.
      for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= columns; ++j)
          grid(i, j) = static_cast<LayoutCell>(gen() % (departments + 1));
      }
    } else {
      // A layout as the sweep lays it.
      std::vector<float> order(static_cast<std::size_t>(departments) + 1, 0);
      std::vector<float> counts(order.size(), 0);
      for (int d = 1; d <= departments; ++d) {
        order[static_cast<std::size_t>(d)] = static_cast<float>(d);
        // Areas of 1 to 40 squares are drawn without regard to the grid, so their total may fall
        // short of it or exceed it.
        counts[static_cast<std::size_t>(d)] = static_cast<float>(1 + gen() % 40);
      }
      lay_out(order, counts, departments,
              sweep_path(static_cast<float>(columns), static_cast<float>(rows)), grid);
    }
    // Columns come first here and in sweep_path, but rows come first in Table; both are ints, so a
    // swap would compile.
    expect_outlines_cover_their_squares(grid, {columns, rows});
    // A failed ASSERT only leaves the helper, so the loop has to be stopped here.
    if (HasFatalFailure()) return;
  }
}

// What HTML does not allow never reaches the page: each byte that is no part of well-formed
// UTF-8, each control character but tab and the line ends, each noncharacter is U+FFFD.
TEST(RunBook, TextHtmlDoesNotAllowIsReplaced) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain <b>&\"'", "plain &lt;b&gt;&amp;&quot;'"},
      {"Zoë · Ærø 😀", "Zoë · Ærø 😀"},
      {"tab\tand\nlines\r", "tab\tand\nlines\r"},
      {std::string("nul\0bel\aesc\x1b"
                   "del\x7F",
                   16),
       "nul" + r + "bel" + r + "esc" + r + "del" + r},
      {"c1 \xC2\x85 \xC2\x9F", "c1 " + r + " " + r},
      {"nonchar \xEF\xBF\xBE \xEF\xB7\x90", "nonchar " + r + " " + r},
      {"bad \xFF\xFE name.toml", "bad " + r + r + " name.toml"},
      {"cut \xC3", "cut " + r},
      {"lone \x80 overlong \xC0\xAF surrogate \xED\xA0\x80",
       "lone " + r + " overlong " + r + r + " surrogate " + r + r + r},
  };
  for (const Case& c : cases) EXPECT_EQ(escaped(c.text), c.shown) << c.text;
}

// Whatever bytes the command line, the file names and the problem bring, the page is
// well-formed UTF-8 with no control character but tab and line ends; and no folder of the
// machine it was made on is in it: the program by its name, the files as they were named.
TEST(RunBook, HoldsNoPathOfTheMachineAndOnlyWhatHtmlAllows) {
  TempDir dir;
  const std::string problem = "press\xFF shop.kovir.toml";
  fs::copy_file(std::string(KOVIR_SOURCE_DIR) + "/examples/press-shop.kovir.toml",
                dir.path / problem);
  const std::string command = "cd '" + dir.path.string() + "' && " + KOVIR_REPLAY_PATH +
                              " --problem '" + problem +
                              "' --keys \"$(printf '{Space}\\a\\033\\177')\" --through --book "
                              "run.html --report run.jsonl 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string html = read_text(dir.name("run.html"));
  ASSERT_NE(html.find("</html>"), std::string::npos);
  std::vector<std::string> paths = {KOVIR_SOURCE_DIR, KOVIR_REPLAY_PATH,
                                    fs::path(KOVIR_REPLAY_PATH).parent_path().string(),
                                    dir.path.string(), fs::temp_directory_path().string()};
  if (const char* home = std::getenv("HOME"); home != nullptr && std::string(home) != "/") {
    paths.emplace_back(home);
  }
  for (const std::string& path : paths) EXPECT_EQ(html.find(path), std::string::npos) << path;
  EXPECT_NE(html.find("Command: <code>kovir-replay --problem "), std::string::npos);
  EXPECT_NE(html.find("Problem file: <code>press\xEF\xBF\xBD shop.kovir.toml</code>"),
            std::string::npos);
  for (std::size_t k = 0; k < html.size(); ++k) {
    const auto byte = static_cast<unsigned char>(html[k]);
    ASSERT_FALSE((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F)
        << "byte " << int(byte) << " at " << k;
  }
  // Well-formed UTF-8: every lead byte has its continuation bytes.
  for (std::size_t k = 0; k < html.size();) {
    const auto lead = static_cast<unsigned char>(html[k]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    ASSERT_TRUE(lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4)) << "lead byte at " << k;
    for (std::size_t m = 1; m < length; ++m) {
      ASSERT_LT(k + m, html.size());
      ASSERT_EQ(static_cast<unsigned char>(html[k + m]) & 0xC0U, 0x80U) << "at " << k + m;
    }
    k += length;
  }
}

// The ratings' plot of a run where most layouts hold an X pair (about -1600): the thresholds
// and the ratings near them keep the axis, the far ones stand in the band below it with their
// values, and the best is named.
TEST(RunBook, TheRatingsFarBelowTheThresholdsStandBelowABrokenAxis) {
  BookRun run(example_keys() + "{Space}" + going_on(15) + "{wait 3}{Space}", 36000);
  const RunBookContents c = run.book.contents();
  run.book.write();
  const std::string html = read_text(run.dir.name("book.html"));
  const std::string plot = html.substr(html.find("<svg class=\"plot\""));
  const std::string points = plot.substr(0, plot.find("</g>"));
  // Each point's height, in the order built.
  std::vector<double> ys;
  for (auto at = points.find("cy=\""); at != std::string::npos; at = points.find("cy=\"", at + 1)) {
    ys.push_back(std::stod(points.substr(at + 4)));
  }
  ASSERT_EQ(ys.size(), c.layouts.size());
  double band = -1;
  double lowest_near = 0;
  int far = 0;
  for (std::size_t k = 0; k < ys.size(); ++k) {
    if (c.layouts[k].rating < -1000) {
      if (band < 0) band = ys[k];
      EXPECT_EQ(ys[k], band) << k;
      EXPECT_NE(plot.find(">" + shown_number(c.layouts[k].rating) + "</text>"), std::string::npos);
      ++far;
    } else {
      lowest_near = std::max(lowest_near, ys[k]);
    }
  }
  ASSERT_GT(far, 0);
  EXPECT_GT(band, lowest_near);
  // Between iteration A's threshold, 0, and the best there is most of the axis: at least 200 of
  // its 270 units.
  const std::size_t best = *best_layout_index(c.layouts);
  ASSERT_EQ(c.layouts[0].threshold, 0);
  const std::string threshold = plot.substr(plot.find("<line class=\"th\""));
  const double zero = std::stod(threshold.substr(threshold.find("y1=\"") + 4));
  EXPECT_GT(zero - ys[best], 200);
  const BookLayout& b = c.layouts[best];
  EXPECT_NE(plot.find("best: iteration " + iteration_letter(b.iteration) + ", layout " +
                      std::to_string(b.number) + ", " + shown_number(b.rating)),
            std::string::npos);
  EXPECT_NE(html.find("layouts rated far below the thresholds"), std::string::npos);
}

// A layout printed on its screen, and the best printed on the optimum screen, are told printed
// in their tables; the report says the same of the layout screens' printouts.
TEST(RunBook, TellsWhichLayoutsWerePrinted) {
  TempDir dir;
  fs::copy_file(std::string(KOVIR_SOURCE_DIR) + "/examples/press-shop.kovir.toml",
                dir.path / "p.kovir.toml");
  const std::string keys = "{Space}{wait 2}{Backspace}{Space}{Enter}" + going_on(14) +
                           "{wait 3}{Space}{Backspace}{Space}{Enter}";
  const std::string command = "cd '" + dir.path.string() + "' && " + KOVIR_REPLAY_PATH +
                              " --problem p.kovir.toml --keys '" + keys +
                              "' --clock 36000 --printer file:printed.txt --book b.html "
                              "--report r.jsonl";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::set<std::string> printed;
  std::string best;
  std::istringstream lines(read_text(dir.name("r.jsonl")));
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    const auto id = [&](const std::string& iteration, int number) {
      return "L-" + iteration + "-" + std::to_string(number);
    };
    if (j["type"] == "layout" && j["printed"] == true) {
      printed.insert(id(j["iteration"], j["layout"]));
    }
    if (j["type"] == "end") best = id(j["best_iteration"], j["best_layout_number"]);
  }
  ASSERT_EQ(printed.size(), 1U);
  ASSERT_FALSE(best.empty());
  printed.insert(best);
  const std::string html = read_text(dir.name("b.html"));
  std::set<std::string> told;
  for (auto at = html.find("<figure class=\"card\" id=\""); at != std::string::npos;
       at = html.find("<figure class=\"card\" id=\"", at + 1)) {
    const auto id_at = at + 25;
    const std::string id = html.substr(id_at, html.find('"', id_at) - id_at);
    const std::string card = html.substr(at, html.find("</figure>", at) - at);
    if (card.find("class=\"p\">printed<") != std::string::npos) told.insert(id);
  }
  EXPECT_EQ(told, printed);
}

TEST(RunBook, ThePairsThatTouchMakeTheEnginesRating) {
  std::mt19937 gen(9);
  for (int k = 0; k < 200; ++k) {
    const int n = 2 + static_cast<int>(gen() % 14);
    const int columns = 1 + static_cast<int>(gen() % 12);
    const int rows = 1 + static_cast<int>(gen() % 10);
    Table<LayoutCell> grid(rows, columns);
    for (int i = 1; i <= rows; ++i) {
      // Values run from 0 to n, while the chart starts at 1: squares holding 0 have no closeness
      // to look up.
      for (int j = 1; j <= columns; ++j) grid(i, j) = static_cast<LayoutCell>(gen() % (n + 1));
    }
    Table<float> chart(n, n);
    for (int a = 1; a <= n; ++a) {
      for (int b = a + 1; b <= n; ++b) {
        // Both halves get the same value, so the order in which a pair is looked up cannot change
        // the sum.
        chart(a, b) = chart(b, a) = kClosenessValues[1 + gen() % 6];
      }
    }
    float sum = 0;
    for (const TouchingPair& p : touching_pairs(grid, {columns, rows}, chart)) sum += p.adds;
    // Compared without tolerance: the listed pairs must account for the engine's total exactly,
    // with none missing or counted twice.
    EXPECT_EQ(sum, rate_layout(grid, {columns, rows}, chart).total);
  }
}

}  // namespace
}  // namespace kovir
