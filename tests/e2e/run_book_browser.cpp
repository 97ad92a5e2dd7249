// The run book in a real browser, Debian's headless chromium: the page renders, its layouts
// show at sampled squares the colours the program's page shows for the same layout, the plot
// has one point a layout built, the pairs sum to the rating, and a run of 3,000 layouts on the
// largest grid stays small and quick.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/problem/problem_file.h"
#include "app/problem/problem_typing.h"
#include "platform/files/png_file.h"
#include "platform/printing/file_printer.h"
#include "platform/replay/headless_backend.h"
#include "platform/replay/key_script.h"
#include "presentation/layout_drawing.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("kovir-browser-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(std::rand()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string name(const std::string& file) const { return (path / file).string(); }
};

std::string read_text(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

bool have_chromium() {
  return run("command -v chromium >/dev/null 2>&1") == 0;
}

// Headless chromium with a profile of its own, nothing fetched in the background; the sandbox
// cannot run as root, and only then is it left out.
std::string chromium(const TempDir& dir) {
  std::string command =
      "chromium --headless --disable-gpu --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --hide-scrollbars "
      "--force-device-scale-factor=1 --user-data-dir=" +
      quoted(dir.name("profile"));
  if (::geteuid() == 0) command += " --no-sandbox";
  return command;
}

void screenshot(const TempDir& dir, const std::string& html, const std::string& png, int width,
                int height) {
  ASSERT_EQ(run(chromium(dir) + " --screenshot=" + quoted(png) +
                " --window-size=" + std::to_string(width) + "," + std::to_string(height) + " " +
                quoted("file://" + html) + " >/dev/null 2>&1"),
            0);
}

std::string dom(const TempDir& dir, const std::string& html) {
  const std::string out = dir.name("dom.html");
  EXPECT_EQ(run(chromium(dir) + " --dump-dom " + quoted("file://" + html) + " >" + quoted(out) +
                " 2>/dev/null"),
            0);
  return read_text(out);
}

std::uint32_t rgb_at(const RgbImage& image, int x, int y) {
  const auto* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

int count_of(const std::string& text, const std::string& needle) {
  int count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// The texts of the table cells that open with `opening`.
std::vector<std::string> cells(const std::string& html, const std::string& opening) {
  std::vector<std::string> texts;
  for (auto at = html.find(opening); at != std::string::npos; at = html.find(opening, at + 1)) {
    const auto start = at + opening.size();
    texts.push_back(html.substr(start, html.find("</td>", start) - start));
  }
  return texts;
}

std::string example(const char* file) {
  return std::string(KOVIR_SOURCE_DIR) + "/examples/" + file;
}

std::string going_on(int layouts) {
  std::string keys;
  for (int k = 0; k < layouts; ++k) keys += "{wait 2}{Enter}";
  return keys;
}

std::string replay(const std::string& args) {
  return std::string(KOVIR_REPLAY_PATH) + " " + args;
}

class RunBookInChromium : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_chromium()) GTEST_SKIP() << "no chromium";
  }
  TempDir dir;
};

// The program in-process, ended where the replay ended, for what its records hold.
struct ProgramRun {
  HeadlessBackend backend;
  NoPrinter printer;
  Session session;
  ProgramRun(const std::string& keys, double clock_s)
      : backend(parse_key_script(keys), clock_s), session(backend, printer) {
    session.run();
  }
};

std::string problem_keys_of(const char* file) {
  return problem_keys(read_problem_file(example(file))).whole();
}

// The book with only the layout `id` showing, at the top left, `width_px` pixels wide.
std::string alone(const std::string& book, const std::string& id, int width_px) {
  std::string html = read_text(book);
  const std::string style =
      "<style>*{visibility:hidden!important}.card{content-visibility:visible!important}"
      "#" +
      id + " svg.layout,#" + id +
      " svg.layout *,.tiles,.tiles *{visibility:visible!important}"
      "#" +
      id + " svg.layout{position:fixed;left:0;top:0;margin:0;width:" + std::to_string(width_px) +
      "px!important}</style></head>";
  html.replace(html.find("</head>"), 7, style);
  return html;
}

// The layout on the program's page at the end of a replay, and the same layout in the book,
// alone on a browser page at 20 pixels a unit square: square by square the same colour.
TEST_F(RunBookInChromium, ItsLayoutsShowThePagesColoursSquareBySquare) {
  constexpr int kUnitPx = 20;
  for (const int gone_on : {0, 3, 6}) {
    const std::string keys = "{Space}" + going_on(gone_on) + "{wait 2}";
    const std::string book = dir.name("book" + std::to_string(gone_on) + ".html");
    const std::string page = dir.name("page" + std::to_string(gone_on) + ".png");
    ASSERT_EQ(
        run(replay("--problem " + quoted(example("clinic.kovir.toml")) + " --keys " + quoted(keys) +
                   " --clock 40000 --book " + quoted(book) + " --screenshot " + quoted(page))),
        0);
    ProgramRun same(problem_keys_of("clinic.kovir.toml") + keys, 40000);
    const Page& program_page = same.session.machine().page();
    ASSERT_TRUE(page_image(program_page).rgb == read_png(page).rgb) << "the twin run differs";
    // "Layout 3 A": the layout's number and its iteration's letter.
    std::istringstream title(testing::ScreenReader(program_page).text(1, 1, 12));
    std::string word;
    std::string number;
    std::string iteration;
    title >> word >> number >> iteration;
    ASSERT_EQ(word, "Layout");
    const std::string id = "L-" + iteration + "-" + number;
    const Records& r = same.session.records();
    const int width_px = static_cast<int>(std::lround((r.grid_columns + 0.5F) * kUnitPx));
    const std::string harness = dir.name("alone.html");
    std::ofstream(harness) << alone(book, id, width_px);
    const std::string shot = dir.name("alone.png");
    screenshot(dir, harness, shot, width_px + 40, width_px + 40);
    const RgbImage browser = read_png(shot);
    const PixelBox area = layout_area(r.grid_columns, r.grid_rows, r.drawing_scale);
    const int s = nearest_index(r.drawing_scale);
    const GridSquares squares = r.grid_squares();
    std::set<int> seen;
    for (int i = 1; i <= squares.rows; ++i) {
      for (int j = 1; j <= squares.columns; ++j) {
        // The middle of the square on the page; a fifth into it in the book, off its letter.
        const std::uint32_t on_page = rgb_at(read_png(page), area.x1 + 4 * (j - 1) * s + 2 * s,
                                             area.y1 + 3 * (i - 1) * s + s);
        const auto at = [&](int k) { return static_cast<int>((k - 1 + 0.2 + 0.25) * kUnitPx); };
        ASSERT_EQ(rgb_at(browser, at(j), at(i)), on_page)
            << id << ": row " << i << ", column " << j << " (department "
            << int(r.layout_grid(i, j)) << ")";
        seen.insert(r.layout_grid(i, j));
      }
    }
    EXPECT_GE(seen.size(), 8U) << id;  // every department and some unused squares were compared
  }
}

// A whole run: the book as a browser shows it from its top, its plot and its pairs.
TEST_F(RunBookInChromium, TheBookOfAWholeRunRendersWithOnePointALayoutAndPairsThatMakeTheRating) {
  const std::string book = dir.name("book.html");
  const std::string report = dir.name("report.jsonl");
  ASSERT_EQ(run(replay("--problem " + quoted(example("press-shop.kovir.toml")) + " --keys " +
                       quoted("{Space}" + going_on(15) + "{wait 3}{Space}") +
                       " --clock 36000 --book " + quoted(book) + " --report " + quoted(report))),
            0);
  int layouts = 0;
  float best_rating = -1;
  std::istringstream lines(read_text(report));
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j["type"] == "layout") ++layouts;
    if (j["type"] == "end") best_rating = j["best_rating"].get<float>();
  }
  ASSERT_EQ(layouts, 15);
  const std::string shown = dom(dir, book);
  ASSERT_NE(shown.find("<section id=\"ratings\">"), std::string::npos) << "no page parsed";
  const std::string plot = shown.substr(shown.find("<g class=\"points\">"));
  const std::string points = plot.substr(0, plot.find("</g>"));
  EXPECT_EQ(count_of(points, "<circle class=\"s\"") + count_of(points, "<circle class=\"h\""),
            layouts);
  float sum = 0;
  for (const std::string& adds : cells(shown, "<td class=\"adds\">")) sum += std::stof(adds);
  const std::vector<std::string> total = cells(shown, "<td class=\"sum\">");
  ASSERT_EQ(total.size(), 1U);
  EXPECT_EQ(sum, std::stof(total[0]));
  EXPECT_EQ(sum, best_rating);
  // It renders: the top of the page shows the best layout in the departments' colours and the
  // yellow frame.
  const std::string top = dir.name("top.png");
  screenshot(dir, book, top, 1000, 900);
  const RgbImage image = read_png(top);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) colours.insert(rgb_at(image, x, y));
  }
  for (const std::uint32_t expected :
       {0x0000AAU, 0x00AA00U, 0x00AAAAU, 0xAA0000U, 0xAA00AAU, 0xAA5500U, 0xFFFF55U, 0x000055U}) {
    EXPECT_TRUE(colours.count(expected)) << std::hex << expected;
  }
}

// The text of pages `first` to `last` of a PDF, laid out as on the page.
std::string pdf_text(const TempDir& dir, const std::string& pdf, int first, int last) {
  const std::string out = dir.name("pdf.txt");
  EXPECT_EQ(run("pdftotext -layout -f " + std::to_string(first) + " -l " + std::to_string(last) +
                " " + quoted(pdf) + " " + quoted(out)),
            0);
  return read_text(out);
}

int pdf_pages(const TempDir& dir, const std::string& pdf) {
  const std::string out = dir.name("pdfinfo.txt");
  EXPECT_EQ(run("pdfinfo " + quoted(pdf) + " >" + quoted(out)), 0);
  const std::string info = read_text(out);
  const auto at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

// The example book printed by chromium on A4 and on Letter: the title and the best layout with
// its rating on the first page (the pairs' heading after it there too, so the layout is whole
// on it), every row of the pairs table on one line, and each shown layout's table with its
// figures on the page of its heading.
TEST_F(RunBookInChromium, TheExampleBookPrintsOnA4AndLetterWithTheBestLayoutOnPageOne) {
  if (run("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  const std::string book =
      read_text(std::string(KOVIR_SOURCE_DIR) + "/docs/run-book/press-shop.html");
  const std::string title =
      book.substr(book.find("<h1>") + 4, book.find("</h1>") - book.find("<h1>") - 4);
  ASSERT_EQ(title, "Exercise 3: the press shop");
  const std::vector<std::string> sum = cells(book, "<td class=\"sum\">");
  ASSERT_EQ(sum.size(), 1U);
  const int shown = count_of(book, "<figure class=\"card\"");
  for (const char* paper : {"A4", "Letter"}) {
    const std::string html = dir.name(std::string("book-") + paper + ".html");
    std::string sized = book;
    sized.replace(sized.find("</head>"), 7,
                  std::string("<style>@page{size:") + paper + "}</style></head>");
    std::ofstream(html) << sized;
    const std::string pdf = dir.name(std::string("book-") + paper + ".pdf");
    ASSERT_EQ(run(chromium(dir) + " --no-pdf-header-footer --print-to-pdf=" + quoted(pdf) + " " +
                  quoted("file://" + html) + " >/dev/null 2>&1"),
              0)
        << paper;
    const int pages = pdf_pages(dir, pdf);
    ASSERT_GE(pages, 2) << paper;
    const std::string first = pdf_text(dir, pdf, 1, 1);
    EXPECT_NE(first.find(title), std::string::npos) << paper << first;
    EXPECT_NE(first.find("Total closeness rating " + sum[0]), std::string::npos) << paper << first;
    EXPECT_NE(first.find("Pairs that touch"), std::string::npos) << paper << first;
    const std::string all = pdf_text(dir, pdf, 1, pages);
    std::istringstream text_lines(all);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text_lines, line);) lines.push_back(line);
    // Each pair's row: its departments and what it adds on one line.
    const std::vector<std::string> adds = cells(book, "<td class=\"adds\">");
    const std::vector<std::string> pairs = cells(book, "<td class=\"l\">");
    int rows = 0;
    for (const std::string& departments : pairs) {
      if (departments.find(" and ") == std::string::npos) continue;
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(departments) != std::string::npos;
      });
      ASSERT_NE(line, lines.end()) << paper << ": " << departments;
      EXPECT_NE(line->find(adds[static_cast<std::size_t>(rows)]), std::string::npos) << *line;
      ++rows;
    }
    EXPECT_EQ(rows, static_cast<int>(adds.size()));
    EXPECT_NE(all.find("the total closeness rating " + sum[0]), std::string::npos) << paper;
    // Each shown layout's table, its heading row and its figures on the same page.
    int tables = 0;
    for (int page = 1; page <= pages; ++page) {
      const std::string text = pdf_text(dir, pdf, page, page);
      for (auto at = text.find("Iter."); at != std::string::npos; at = text.find("Iter.", at + 1)) {
        ++tables;
      }
    }
    EXPECT_EQ(tables, shown) << paper;
  }
}

std::string largest_problem(bool all_unimportant) {
  std::string rows;
  for (int a = 1; a < 15; ++a) {
    rows += "\"";
    for (int b = a + 1; b <= 15; ++b) rows += all_unimportant ? 'U' : "AEIOU"[(a * 7 + b * 3) % 5];
    rows += "\",";
  }
  return "version = 1\n[plant]\nlength = 1180\nwidth = 1000\nunit_square_side = 10\n"
         "[parameters]\nlayouts_per_iteration = 1000\n[departments]\nareas = [" +
         std::string(
             "78000, 78000, 78000, 78000, 78000, 78000, 78000, 78000, 78000, 78000, 78000, "
             "78000, 78000, 78000, 78000") +
         "]\n[chart]\nrows = [" + rows + "]\n";
}

double seconds_to_screenshot(const TempDir& dir, const std::string& html) {
  const auto start = std::chrono::steady_clock::now();
  screenshot(dir, html, dir.name("timed.png"), 1000, 1400);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 118 x 100 squares, 3,000 layouts: with every code U every layout rates 0 and all are shown.
TEST_F(RunBookInChromium, AThreeThousandLayoutRunOnTheLargestGridStaysUnder5MBAndRendersIn2s) {
  const std::string problem = dir.name("largest.kovir.toml");
  std::ofstream(problem) << largest_problem(true);
  const std::string keys = dir.name("keys");
  std::ofstream(keys) << "{Space}" + going_on(3000) + "{wait 3}";
  const std::string book = dir.name("largest.html");
  ASSERT_EQ(run(replay("--problem " + quoted(problem) + " --keys-file " + quoted(keys) +
                       " --book " + quoted(book))),
            0);
  const auto bytes = fs::file_size(book);
  const std::string html = read_text(book);
  EXPECT_EQ(count_of(html, "<figure class=\"card\""), 3000);
  EXPECT_LT(bytes, 5'000'000U);
  const std::string empty = dir.name("empty.html");
  std::ofstream(empty) << "<!DOCTYPE html><title>empty</title>";
  seconds_to_screenshot(dir, empty);  // the browser's files in the cache, as for the book
  const double browser_s = seconds_to_screenshot(dir, empty);
  const double book_s = seconds_to_screenshot(dir, book);
  std::printf(
      "run book of 3,000 layouts on 118 x 100: %.2f MB, %.2f s to a screenshot (%.2f s "
      "for an empty page)\n",
      static_cast<double>(bytes) / 1e6, book_s, browser_s);
  EXPECT_LT(book_s - browser_s, 2.0);
  // And it shows the best layout at the top.
  const RgbImage image = read_png(dir.name("timed.png"));
  std::set<std::uint32_t> colours;
  for (int y = 0; y < image.height; y += 2) {
    for (int x = 0; x < image.width; x += 2) colours.insert(rgb_at(image, x, y));
  }
  EXPECT_TRUE(colours.count(0xFFFF55U));
  EXPECT_TRUE(colours.count(0x55FFFFU));  // department 11
}

}  // namespace
}  // namespace kovir
