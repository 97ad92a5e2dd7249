// Problem files: checked by the entry screens' own rules before the first screen, typed into
// the screens as a user types them, and saved again as they were typed.
#include "app/problem/problem_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "app/problem/problem_saving.h"
#include "app/problem/problem_typing.h"
#include "platform/files/png_file.h"
#include "platform/replay/key_script.h"
#include "support/random_problems.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

namespace fs = std::filesystem;
using testing::ReplaySession;
using testing::TypedProblem;

// The 46 cells that row 22 shows from column 18 once the chart is complete, the blank at either
// end included. The tests read it with text(22, 18, 46), which counts characters and not bytes, so
// a change to this text must keep its length in step with that 46.
constexpr const char* kChartPrompt = " ║ < MODIFY = BckSpc >   < Continue = Spc > ║ ";

// A folder of its own for one test, removed with all it holds when the object goes out of scope,
// also when an ASSERT leaves the test early. The process number keeps test programs running side
// by side apart; the std::rand() part tells folders of one process from each other.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("kovir-problem-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(std::rand()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name, const std::string& text) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path goes back to a caller that hands it to another process. A second call with the same
    // name replaces the text, which the loop over the bad files relies on.
    std::ofstream(path / name) << text;
    return (path / name).string();
  }
};

struct Command {
  // An exit status from 0 to 255, or -1 where there was no normal exit. As no expected status is
  // negative, -1 fails every comparison the tests make.
  int status = -1;
  std::string err;
};

// kovir-replay with `args`, its stderr kept.
Command replay_cli(const std::string& args, const TempDir& dir) {
  // One fixed name in the test's folder: each run truncates it, so `err` holds the last run's
  // messages only. The file stays in the folder afterwards and counts wherever a test counts the
  // files there.
  const std::string err = (dir.path / "stderr.txt").string();
  // The line goes through the shell, and `args` is pasted in as it is. Callers put their own
  // single quotes around paths and key scripts; without them the shell would take the braces,
  // blanks and angle brackets for itself.
  const std::string command = std::string(KOVIR_REPLAY_PATH) + " " + args + " 2>'" + err + "'";
  Command c;
  const int status = std::system(command.c_str());
  // std::system gives a wait status and not the exit status itself, so an exit with 2 would not
  // compare equal to 2 before WEXITSTATUS takes it out.
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream text;
  // Streaming an empty file sets the fail bit of `text`, since no character was inserted. That
  // does no harm here: str() still gives the empty string, which is what a run without messages
  // should leave.
  text << std::ifstream(err).rdbuf();
  c.err = text.str();
  return c;
}

// The messages parse_problem throws for `text`, in their order, or an empty list when the text is
// accepted. `name` is what the messages begin with. Only ProblemFileFaults is caught, so another
// exception escapes and fails the test that called.
std::vector<std::string> faults_of(const std::string& text, const std::string& name = "p.toml") {
  try {
    parse_problem(text, name);
  } catch (const ProblemFileFaults& f) {
    return f.messages;
  }
  return {};
}

// A problem of 4 departments on 100 x 60 in squares of 10 (60 squares), `areas` and `chart`
// as given, every other value as written.
std::string file_with(const std::string& areas, const std::string& chart,
                      const std::string& plant = "length = 100\nwidth = 60\n") {
  return "version = 1\n[plant]\n" + plant + "[departments]\nareas = " + areas +
         "\n[chart]\nrows = " + chart + "\n";
}

// ---- The examples --------------------------------------------------------------------------

struct Example {
  // File name within the examples folder, also used to tell which example failed.
  const char* file;
  const char* typed;  // the same problem typed by hand, up to the chart's closing prompt
};
// After the plant and the parameters, each script types one area for each department, a Space, and
// then one code for each pair of departments. The press shop has 6 areas and 6 x 5 / 2 = 15 codes;
// the clinic has 8 areas and 28 codes, set out here with one chart row a line (7, 6, 5, 4, 3, 2,
// 1). A changed example file needs the same change here, key for key.
const Example kExamples[] = {
    {"press-shop.kovir.toml",
     "100{Enter}60{Enter}6{Enter}E{Enter}{Enter}5{Enter}10{Enter}{Enter}"
     "1200{Enter}800{Enter}1000{Enter}900{Enter}1100{Enter}600{Enter}{Space}"
     "A{Enter}O{Enter}U{Enter}X{Enter}U{Enter}E{Enter}U{Enter}O{Enter}U{Enter}"
     "A{Enter}I{Enter}U{Enter}E{Enter}X{Enter}A{Enter}"},
    {"clinic.kovir.toml",
     "48{Enter}30{Enter}8{Enter}I{Enter}100{Enter}8{Enter}3{Enter}{Enter}"
     "180{Enter}90{Enter}144{Enter}108{Enter}270{Enter}162{Enter}126{Enter}72{Enter}{Space}"
     "A{Enter}E{Enter}O{Enter}U{Enter}I{Enter}E{Enter}U{Enter}"
     "E{Enter}I{Enter}O{Enter}U{Enter}I{Enter}X{Enter}"
     "A{Enter}I{Enter}E{Enter}O{Enter}U{Enter}"
     "E{Enter}A{Enter}I{Enter}U{Enter}"
     "I{Enter}E{Enter}O{Enter}"
     "O{Enter}U{Enter}"
     "U{Enter}"},
};

std::string example_path(const char* file) {
  // Built from the source folder and not from the working directory, so the tests find the
  // examples wherever they are started.
  return std::string(KOVIR_SOURCE_DIR) + "/examples/" + file;
}

// Three ways to the same state are compared: the keys typed by hand in this process, the keys made
// from the file, and the page that the separate replay program draws after opening the file. Equal
// keys alone would not show that the program really types them.
TEST(ProblemFile, TheExamplesReachTheChartPromptWithThePageOfTheProblemTyped) {
  TempDir dir;
  for (const Example& e : kExamples) {
    const std::string typed = std::string(testing::kPastHelp) + e.typed;
    ReplaySession by_hand(typed);
    // Asserted first: if the typed keys stopped short of the prompt, the comparisons below would
    // be made against the wrong page.
    ASSERT_EQ(by_hand.text(22, 18, 46), kChartPrompt) << e.file;
    EXPECT_EQ(problem_keys(read_problem_file(example_path(e.file))).whole(), typed) << e.file;
    const std::string png = (dir.path / "opened.png").string();
    const Command c =
        replay_cli("--problem '" + example_path(e.file) + "' --screenshot '" + png + "'", dir);
    ASSERT_EQ(c.status, 0) << e.file << ": " << c.err;
    // Compared inside EXPECT_TRUE, so that a difference gives one line naming the example and not
    // a dump of every byte of both pictures.
    EXPECT_TRUE(read_png(png).rgb == page_image(by_hand.page()).rgb) << e.file;
    // Without this the next example could find the picture of the one before it.
    fs::remove(png);
  }
}

// The keys given with --keys are taken after those made from the file. Backspace at the chart
// prompt chooses to modify, and 1 and 3 name the pair; row 22 then shows that pair, and the
// program's page must match the one reached by typing everything in a single script.
TEST(ProblemFile, TheReplaysKeysGoOnFromTheChartPrompt) {
  TempDir dir;
  const std::string png = (dir.path / "p.png").string();
  const Command c =
      replay_cli("--problem '" + example_path(kExamples[0].file) +
                     "' --keys '{Backspace}1{Enter}3{Enter}x' --screenshot '" + png + "'",
                 dir);
  ASSERT_EQ(c.status, 0) << c.err;
  ReplaySession by_hand(std::string(testing::kPastHelp) + kExamples[0].typed +
                        "{Backspace}1{Enter}3{Enter}x");
  EXPECT_EQ(by_hand.text(22, 18, 46), " ║ Modifying Relation of Dep.s  1   &   3   ║ ");
  EXPECT_TRUE(read_png(png).rgb == page_image(by_hand.page()).rgb);
}

// ---- Faults --------------------------------------------------------------------------------

struct BadFile {
  // Says which case failed; it plays no part in the check.
  const char* what;
  std::string text;
  std::vector<std::string> messages;
};

// Each case holds the whole list of messages expected, in order and word for word, under the bare
// name p.toml. Two tests use the list: one on the parser alone, one on the program, which puts the
// folder in front of the name. So a reworded message is changed here once for both.
std::vector<BadFile> bad_files() {
  const std::string chart4 = "[\"AEI\", \"OU\", \"X\"]";
  return {
      {"an area beyond the plant's squares",
       "version = 1\n[plant]\nlength = 100\nwidth = 60\n[parameters]\nlayouts_per_iteration = "
       "2\n[departments]\nareas = [\n  2000,\n  2000,\n  1000,\n  1100,\n]\n[chart]\nrows = " +
           chart4 + "\n",
       {"p.toml:12: area of department 4: the departments need 61 unit squares, the plant has "
        "60"}},
      {"the plant too small for the departments",
       file_with("[100, 100, 100]", "[\"AE\", \"U\"]",
                 "length = 20\nwidth = 10\nunit_square_side = 10\n"),
       {"p.toml:5: unit square side: the plant has 2 whole unit squares, fewer than the 3 "
        "departments, which need one each"}},
      {"a code that is not a closeness code",
       file_with("[500, 500, 500]", "[\n\"AB\",\n\"u\"]"),
       {"p.toml:9: chart row 1: 'B' for departments 1 and 3 is not one of A E I O U X"}},
      {"a missing pair",
       file_with("[500, 500, 500]", "[\n\"A\",\n\"U\"]"),
       {"p.toml:9: chart row 1: no code for the pair of departments 1 and 3"}},
      {"a missing row",
       file_with("[500, 500, 500, 500]", "[\n\"A E I\",\n\"U O\"]"),
       {"p.toml:8: chart row 3: missing: the codes of department 3 with departments 4"}},
      {"one department",
       file_with("[500]", "[]"),
       {"p.toml:6: areas: 1 areas: a problem has 2 to 15 departments"}},
      {"sixteen departments",
       file_with("[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]", "[]"),
       {"p.toml:6: areas: 16 areas: a problem has 2 to 15 departments"}},
      {"a side that does not divide the plant",
       file_with("[500, 500]", "[\"A\"]", "length = 100\nwidth = 60\nunit_square_side = 7\n"),
       {"p.toml:5: unit square side: 7 does not divide the plant: the length and the width taken "
        "to the nearest whole numbers (100 and 60) must be multiples of the side taken so (7)"}},
      {"a grid too large to draw",
       file_with("[500, 500]", "[\"A\"]", "length = 1200\nwidth = 60\nunit_square_side = 10\n"),
       {"p.toml:5: unit square side: the plant would be 120 columns by 6 rows of unit squares; a "
        "layout is drawn with at most 118 by 100"}},
      {"a width above the length",
       file_with("[500, 500]", "[\"A\"]", "length = 100\nwidth = 120\n"),
       {"p.toml:4: plant width: 120 is above the length 100"}},
      {"a length longer than the screen reads",
       file_with("[500, 500]", "[\"A\"]", "length = 1234.5678\nwidth = 60\n"),
       {"p.toml:3: plant length: the screen reads 8 characters of this reply, and 1234.5677 "
        "needs 9"}},
      {"an area of no whole unit square",
       file_with("[500, 99, 500]", "[\"AE\", \"U\"]"),
       {"p.toml:6: area of department 2: 99 is not one whole unit square, whose area is 100"}},
      {"a plant full before the last department",
       file_with("[3000, 3000, 500]", "[\"AE\", \"U\"]"),
       {"p.toml:6: area of department 2: with it the departments fill all 60 unit squares of the "
        "plant, and department 3 is still to come"}},
      {"an area of 0 and a negative one",
       file_with("[0, -5, 500]", "[\"AE\", \"U\"]"),
       {"p.toml:6: area of department 1: 0 is not above 0: a reply begins with one of the digits "
        "1 to 9",
        "p.toml:6: area of department 2: -5 is not above 0: a reply begins with one of the "
        "digits 1 to 9"}},
      {"a minimum degree that is no code and a negative rating",
       "version = 1\n[plant]\nlength = 100\nwidth = 60\n[parameters]\nminimum_degree = "
       "\"B\"\nminimum_rating = -5\n[departments]\nareas = [500, 500]\n[chart]\nrows = "
       "[\"A\"]\n",
       {"p.toml:6: minimum degree: needs one of \"A\" \"E\" \"I\" \"O\" \"U\" \"X\"",
        "p.toml:7: minimum rating: -5 is not above 0: a reply begins with one of the digits 1 to "
        "9"}},
      {"no version, and a field misspelt",
       "[plant]\nlength = 100\nwidht = 60\n[departments]\nareas = [500, 500]\n[chart]\nrows = "
       "[\"A\"]\n",
       {"p.toml:1: version: missing: the file needs version = 1", "p.toml:1: plant width: missing",
        "p.toml:3: widht: no such field of [plant] (its fields: length, width, unit_square_side)"}},
      {"a later version",
       "version = 2\n" + file_with("[500, 500]", "[\"A\"]").substr(12),
       {"p.toml:1: version: this program reads version 1"}},
      {"a whole chart that differs both ways and a diagonal that is no dash",
       file_with("[500, 500, 500]", "[\n\"- A E\",\n\"A X U\",\n\"I U -\"]"),
       {"p.toml:10: chart row 2: 'X' for department 2 with itself, where the whole chart has '-'"}},
      {"a title over two lines, an author that is no text, notes too long",
       "version = 1\ntitle = \"Exercise\\nthree\"\nauthor = 7\nnotes = \"" +
           std::string(1001, 'n') + "\"\n" + file_with("[500, 500]", "[\"A\"]").substr(12),
       {"p.toml:2: title: holds a line break: it is one line",
        "p.toml:3: author: needs a text, in double quotes",
        "p.toml:4: notes: is 1001 characters long; at most 1000"}},
      {"control characters in a title, an author and a name",
       "version = 1\ntitle = \"Bell\\u0007\"\nauthor = \"A\\u0085B\"\n[plant]\nlength = 100\n"
       "width = 60\n[departments]\nareas = [500, 500]\nnames = [\"Stores\", \"Paint\\u007F\"]\n"
       "[chart]\nrows = [\"A\"]\n",
       {"p.toml:2: title: holds the control character U+0007; a text holds none",
        "p.toml:3: author: holds the control character U+0085; a text holds none",
        "p.toml:9: name of department 2: holds the control character U+007F; a text holds none"}},
      {"a name too long, counted in characters",
       file_with(
           "[500, 500]\nnames = [\"" + std::string(60, 'a') + "\", \"" +
               [] {
                 // 61 letters that take two bytes each in UTF-8, so 122 bytes. The message must
                 // say 61, which shows that characters are counted; the other name, exactly 60
                 // long, must bring no message.
                 std::string name;
                 for (int k = 0; k < 61; ++k) name += "é";
                 return name;
               }() +
               "\"]",
           "[\"A\"]"),
       {"p.toml:7: name of department 2: is 61 characters long; at most 60"}},
      {"a code that is a control character",
       file_with("[500, 500]", "[\"\\u001b\"]"),
       {"p.toml:8: chart row 1: '\\x1b' for departments 1 and 2 is not one of A E I O U X"}},
      {"a field whose name holds a line break and a control beyond ASCII",
       file_with("[500, 500]", "[\"A\"]") + "\"a\\nb\\u009b\" = 1\n",
       {"p.toml:9: a\\nb\\u009b: no such field of [chart] (its fields: rows)"}},
      {"a value cut by a line break",
       "version = 1\n[plant]\nlength = n\nwidth = 60\n",
       {"p.toml:3: TOML: Error while parsing floating-point: expected 'nan', saw 'n\\n'"}},
      {"a byte that begins no UTF-8 sequence",
       "version = 1\n[plant]\n# \xff\nlength = 100\n",
       {"p.toml:3: not UTF-8"}},
      {"a character written in more bytes than it needs",
       "version = 1\n[plant]\nlength = 100 # \xc0\xaf\n",
       {"p.toml:3: not UTF-8"}},
      {"a surrogate in a name",
       "version = 1\n[plant]\nlength = 100\nwidth = 60\n[departments]\nareas = [500, 500]\nnames = "
       "[\"\xed\xa0\x80\", \"b\"]\n",
       {"p.toml:7: not UTF-8"}},
      {"table headings without a key",
       file_with("[500, 500]", "[\"A\"]") + "[ \xc3\xa9]\n[!]\n",
       {"p.toml:9: TOML: a table heading needs a key"}},
      {"a table heading at a line's end",
       "version = 1\n\n[[\n",
       {"p.toml:3: TOML: a table heading needs a key"}},
      {"a code beyond U+10FFFF, and a sequence cut short at the end",
       "version = 1\n\n\n# \xf4\x90\x80\x80\n# \xe2\x96",
       {"p.toml:4: not UTF-8"}},
      {"a whole chart that differs both ways",
       file_with("[500, 500, 500]", "[\n\"- A E\",\n\"A - U\",\n\"I U -\"]"),
       {"p.toml:11: chart row 3: departments 3 and 1 are I here and E in row 1: the chart is the "
        "same both ways"}},
  };
}

// The lists are compared whole, so a missing fault, an extra one and a changed order all fail.
// That holds for the files with two or three faults too: reading must go on after the first fault
// to find the others.
TEST(ProblemFile, EveryFaultIsOneMessageNamingItsLineAndField) {
  for (const BadFile& bad : bad_files()) {
    EXPECT_EQ(faults_of(bad.text), bad.messages) << bad.what;
  }
  // Names are for the run book only, but one a department.
  EXPECT_EQ(faults_of("version = 1\n[plant]\nlength = 100\nwidth = 60\n[departments]\nareas = "
                      "[500, 500]\nnames = [\"Stores\"]\n[chart]\nrows = [\"A\"]\n"),
            std::vector<std::string>{"p.toml:7: names: 1 names for 2 departments"});
  // For this syntax error only the beginning is compared: the file, the line and the mark TOML.
  // rfind with position 0 looks at the start of the text alone, so a result of 0 means that it
  // begins so.
  const std::vector<std::string> syntax = faults_of("version = 1\n[plant]\nlength = = 3\n");
  ASSERT_EQ(syntax.size(), 1U);
  EXPECT_EQ(syntax[0].rfind("p.toml:3: TOML: ", 0), 0U) << syntax[0];
}

// Runs the replay program on each bad file and compares its stderr as a whole, so nothing else may
// be printed there. Status 2 is for a problem file that is refused; a problem that cannot be saved
// ends with 1 in a later test. The missing screenshot shows that the run ended before it drew one.
TEST(ProblemFile, BothProgramsTellTheFaultsWithStatus2BeforeAnyScreen) {
  TempDir dir;
  for (const BadFile& bad : bad_files()) {
    const std::string path = dir.file("p.toml", bad.text);
    const std::string png = (dir.path / "never.png").string();
    const Command c = replay_cli("--problem '" + path + "' --screenshot '" + png + "'", dir);
    std::string expected;
    // The program names the file by the path it was given, so p.toml:12 is expected with the
    // folder and a slash in front, and each message ends its own line.
    for (const std::string& m : bad.messages) expected += dir.path.string() + "/" + m + "\n";
    EXPECT_EQ(c.status, 2) << bad.what;
    EXPECT_EQ(c.err, expected) << bad.what;
    EXPECT_FALSE(fs::exists(png)) << bad.what;
  }
  const Command missing = replay_cli("--problem '" + (dir.path / "none.toml").string() + "'", dir);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            (dir.path / "none.toml").string() + ": cannot be read: No such file or directory\n");
  // A folder exists but holds no text to read, so it has words of its own in place of the system's
  // error text that a missing file gets.
  const Command folder = replay_cli("--problem '" + dir.path.string() + "'", dir);
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, dir.path.string() + ": cannot be read: it is a folder\n");
}

// Well-formed characters beyond ASCII are read where TOML allows them, in names and comments, and
// are TOML faults elsewhere: where a blank may stand (a key, a value, after a line-ending
// backslash) the reader asks whether one of them is a blank, which every code from U+00A1 to
// U+0499 once made undefined behaviour (the sanitizer tree stops there).
TEST(ProblemFile, CharactersBeyondAsciiAreReadInTextsAndCommentsAndFaultsElsewhere) {
  // The backslash at the line's end inside the triple quotes joins the lines and drops the blanks
  // that follow, so the second name is read as the letter m directly followed by the accented
  // letter, with nothing between them.
  const std::string names =
      "version = 1 # \xc3\xa9t\xc3\xa9 \xcc\xaa\n[plant]\nlength = 100\nwidth = 60\n[departments]\n"
      "areas = [500, 500]\nnames = [\"\xe2\x96\xa0 \xd0\x96\", \"\"\"m\\\n  "
      "\xc3\xa9\"\"\"]\n[chart]\nrows = "
      "[\"A\"]\n";
  EXPECT_EQ(faults_of(names), std::vector<std::string>{});
  EXPECT_EQ(parse_problem(names, "p.toml").names,
            (std::vector<std::string>{"\xe2\x96\xa0 \xd0\x96", "m\xc3\xa9"}));
  for (char32_t code = 0xA1; code <= 0x499; ++code) {
    // The two-byte form of UTF-8, right for codes from U+0080 to U+07FF and so for this whole
    // range. U+00E9, for example, gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. A wider range
    // would need the three-byte form.
    const std::string c = {static_cast<char>(0xC0 | (code >> 6)),
                           static_cast<char>(0x80 | (code & 0x3F))};
    // The character stands in turn alone, as a bare key, after a value, in a quoted key, in a
    // table heading, after a backslash in a text, and in a list. The quoted key is legal TOML, but
    // that text has no version and so is no problem file; this is why only the file name is
    // expected at the start of the message.
    for (const std::string& text :
         {c, "version = 1\n" + c + " = 1\n", "version = 1 " + c + "\n", "\"" + c + "\" = 1\n",
          "[" + c + "]\n", "x = \"\"\"a\\ " + c + "\n\"\"\"\n", "x = [1, " + c + "]\n"}) {
      const std::vector<std::string> faults = faults_of(text);
      // Asserted, because the next line reads the first message.
      ASSERT_FALSE(faults.empty()) << text;
      EXPECT_EQ(faults[0].rfind("p.toml:", 0), 0U) << faults[0];
    }
  }
}

// A FIFO nobody writes to is given up after a bounded wait; one whose writer is there, a pipe
// the shell gives (`<(...)` is /dev/fd/N) and /dev/stdin are read as files are. So for the
// problem file and the key file, which are read the same way.
TEST(ProblemFile, AFifoWithoutAWriterIsGivenUpAndPipesAreRead) {
  TempDir dir;
  const std::string fifo = (dir.path / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // `timeout` ends a replay that would wait for ever.
  const std::string waited = "timeout 60 " + std::string(KOVIR_REPLAY_PATH);
  // Runs in bash, because std::system starts sh, which need not know `<(...)`. The command is put
  // in single quotes and so may hold none itself; the paths inside it stand unquoted. Where there
  // is a pipe or a background writer, the replay comes last, so the status is its own.
  const auto in_shell = [&](const std::string& command) {
    const std::string line =
        "bash -c '" + command + "' 2>'" + (dir.path / "stderr.txt").string() + "'";
    const int status = std::system(line.c_str());
    std::stringstream err;
    err << std::ifstream(dir.path / "stderr.txt").rdbuf();
    return Command{WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
  };
  const std::string keys = (dir.path / "run.keys").string();
  std::ofstream(keys) << "{Space}{Space}{Space}{Space}100{Enter}";
  // The two options tell the same trouble differently. For a problem file the path comes first,
  // then ": cannot be read", with status 2; for a key file a sentence comes before the path, with
  // status 1. An empty `told` selects the first form below.
  const struct {
    std::string option;
    std::string file;  // what is given through the FIFO or the pipe
    int refused;       // the status of a FIFO given up
    std::string told;  // what is said before the file's name
  } inputs[] = {
      {"--problem", example_path(kExamples[0].file), 2, ""},
      {"--keys-file", keys, 1, "kovir-replay: cannot read the key file "},
  };
  const std::string png = (dir.path / "opened.png").string();
  const std::string shown = " --screenshot " + png;
  for (const auto& input : inputs) {
    const Command nobody = in_shell(waited + " " + input.option + " " + fifo);
    EXPECT_EQ(nobody.status, input.refused) << input.option;
    EXPECT_EQ(nobody.err, input.told + fifo + (input.told.empty() ? ": cannot be read" : "") +
                              ": it is a FIFO that nobody wrote to in 5 seconds\n");
    const std::string given = " " + input.option + " ";
    // In turn: a FIFO with a writer in the background, whose opening waits until the replay opens
    // the other end; a process substitution; standard input from a pipe; and standard input from
    // the file itself.
    for (const std::string& command :
         {"cat " + input.file + " >" + fifo + " & " + waited + given + fifo + shown,
          waited + given + "<(cat " + input.file + ")" + shown,
          "cat " + input.file + " | " + waited + given + "/dev/stdin" + shown,
          waited + given + "/dev/stdin" + shown + " <" + input.file}) {
      const Command c = in_shell(command);
      EXPECT_EQ(c.status, 0) << command << ": " << c.err;
      EXPECT_TRUE(fs::exists(png)) << command;
      // Removed so that each command has to make its own picture.
      fs::remove(png);
    }
  }
}

// ---- The check against the screens ---------------------------------------------------------

// Typed into the screens, a problem is accepted when the chart's closing prompt stands at the
// end and no screen sounded a refusal: the only tones are the parameters' Enter, the last area
// and the chart's prompt.
bool screens_accept(const TypedProblem& p) {
  ReplaySession s(p.keys());
  // The whole list of tones is compared, in order. A refusal in the middle adds a tone and so
  // counts as not accepted, even if the keys after it still bring the chart's prompt up.
  return s.text(22, 18, 46) == kChartPrompt &&
         s.tone_frequencies() == std::vector<float>{1000, 512, 300};
}

// The file check and the screens are held to the same answer in both directions: a check that is
// too strict fails as surely as one that is too lax. The fixed seed gives the same 300 problems on
// each run, and the file text is printed with the first disagreement so that it can be tried
// alone.
TEST(ProblemFile, TheCheckAcceptsExactlyTheProblemsTheScreensTakeAtOnce) {
  std::mt19937 gen(21);
  int accepted = 0;
  int refused = 0;
  for (int k = 0; k < 300; ++k) {
    const TypedProblem p = testing::random_typed_problem(gen, true);
    const std::vector<std::string> faults = faults_of(p.file_text());
    const bool screens = screens_accept(p);
    ASSERT_EQ(faults.empty(), screens) << p.file_text() << (faults.empty() ? "" : faults[0]);
    (screens ? accepted : refused) += 1;
    if (screens) {
      // The problem typed from the file is the one typed by hand, key for key.
      EXPECT_EQ(problem_keys(parse_problem(p.file_text(), "p.toml")).whole(), p.keys())
          << p.file_text();
    }
  }
  // Both kinds came up often enough to mean something.
  EXPECT_GT(accepted, 60);
  EXPECT_GT(refused, 60);
}

// ---- Saving, and the round trip ------------------------------------------------------------

// The program in-process with the problem saved to `path` once the chart is confirmed.
struct SavingRun {
  // The order of these members matters: they are built from the top down, and the session, which
  // is given the other three, must come last. It is also destroyed first. The run takes place in
  // the constructor, so whoever holds a SavingRun looks at a finished session.
  HeadlessBackend backend;
  NoPrinter printer;
  ProblemSaving saving;
  Session session;
  SavingRun(const std::string& keys, const std::string& path)
      : backend(parse_key_script(keys), 0), saving(path, {}), session(backend, printer, &saving) {
    session.run();
  }
};

// The pages at the three closing prompts: parameters, areas, chart.
std::array<std::vector<std::uint8_t>, 3> prompt_pages(const std::array<std::string, 3>& keys) {
  std::array<std::vector<std::uint8_t>, 3> pages;
  std::string script;
  // The script grows by one part each time and is played from the start in a new session: first
  // the parameters, then parameters and areas, then all three. Each page is thus the one standing
  // when the keys run out at that prompt.
  for (std::size_t k = 0; k < 3; ++k) {
    script += keys[k];
    pages[k] = page_image(ReplaySession(script).page()).rgb;
  }
  return pages;
}

// Two things are checked for each saved problem: the values read back equal the session's own
// records, which a number losing digits in the file would break, and the keys made from them lead
// to the same three pages as the original typing.
TEST(ProblemFile, ASavedProblemOpensToTheSamePagesAsTypingItOnRandomProblems) {
  std::mt19937 gen(2121);
  TempDir dir;
  int tried = 0;
  for (int k = 0; k < 40; ++k) {
    TypedProblem p = testing::random_typed_problem(gen, false);
    while (!faults_of(p.file_text()).empty()) p = testing::random_typed_problem(gen, false);
    ++tried;
    const std::string saved = (dir.path / ("saved-" + std::to_string(k) + ".toml")).string();
    // The added Space confirms the chart, and only then is the problem saved; p.keys() alone ends
    // at the prompt.
    SavingRun run(p.keys() + "{Space}", saved);
    ASSERT_FALSE(run.saving.failure()) << *run.saving.failure();
    std::stringstream text;
    text << std::ifstream(saved).rdbuf();
    const PlantProblem opened = parse_problem(text.str(), saved);
    EXPECT_EQ(opened, problem_of(run.session.records())) << text.str();
    const ProblemKeys keys = problem_keys(opened);
    // plant_keys() does not include the keys that pass the help pages, so they are put in front
    // here; the keys made from the file carry them separately in `help`.
    const auto typed =
        prompt_pages({testing::kPastHelp + p.plant_keys(), p.areas_keys(), p.chart_keys()});
    const auto reopened = prompt_pages({keys.help + keys.plant, keys.areas, keys.chart});
    for (std::size_t page = 0; page < 3; ++page) {
      EXPECT_TRUE(typed[page] == reopened[page]) << "prompt " << page << "\n" << text.str();
    }
  }
  EXPECT_EQ(tried, 40);
}

// The title, the author and the notes of a problem file: kept by the saved problem, carried by
// the report's run line, shown by the run book's first lines (escaped as HTML).
TEST(ProblemFile, TheTitleAuthorAndNotesGoIntoTheSavedProblemTheReportAndTheBook) {
  TempDir dir;
  // Chosen for what each format must escape or keep: angle brackets and double quotes for the
  // HTML, double quotes again for TOML and JSON, and a letter beyond ASCII.
  const ProblemLabels labels{"Exercise 3 <press shop>", "Zoë \"Z\" Adeyemi",
                             "Handed in on Monday; the X pair kept apart"};
  std::string text;
  std::ifstream example(example_path(kExamples[0].file));
  for (std::string line; std::getline(example, line);) {
    // The example has these three fields already, and TOML refuses a key given twice, so its own
    // lines are left out before the new ones go in.
    const bool label = line.rfind("title =", 0) == 0 || line.rfind("author =", 0) == 0 ||
                       line.rfind("notes =", 0) == 0;
    if (!label) text += line + "\n";
  }
  // 12 is the length of the version line with its line break. The fields must come before the
  // first table heading, or they would belong to that table. The author stands in single quotes,
  // where TOML takes the double quotes inside as they are.
  text.insert(text.find("version = 1\n") + 12,
              "title = \"Exercise 3 <press shop>\"\nauthor = 'Zoë \"Z\" Adeyemi'\n"
              "notes = \"Handed in on Monday; the X pair kept apart\"\n");
  const std::string file = dir.file("labelled.kovir.toml", text);
  EXPECT_EQ(read_problem_file(file).labels, labels);
  const std::string saved = (dir.path / "saved.toml").string();
  const std::string report = (dir.path / "r.jsonl").string();
  const std::string book = (dir.path / "b.html").string();
  const Command c = replay_cli("--problem '" + file + "' --keys '{Space}' --save-problem '" +
                                   saved + "' --report '" + report + "' --book '" + book + "'",
                               dir);
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(read_problem_file(saved).labels, labels);
  std::stringstream run_line;
  run_line << std::ifstream(report).rdbuf();
  // The report is one JSON value a line, so only the text up to the first line break is parsed;
  // the whole file would not be a single JSON value.
  const auto run = nlohmann::json::parse(run_line.str().substr(0, run_line.str().find('\n')));
  EXPECT_EQ(run["title"], labels.title);
  EXPECT_EQ(run["author"], labels.author);
  EXPECT_EQ(run["notes"], labels.notes);
  std::stringstream page;
  page << std::ifstream(book).rdbuf();
  const std::string html = page.str();
  // Only what comes before the first section is searched, so labels that appeared further down
  // alone would not pass.
  const std::string top = html.substr(0, html.find("<section"));
  EXPECT_NE(top.find("<h1>Exercise 3 &lt;press shop&gt;</h1>"), std::string::npos) << top;
  EXPECT_NE(top.find("Zoë &quot;Z&quot; Adeyemi"), std::string::npos) << top;
  EXPECT_NE(top.find("Handed in on Monday; the X pair kept apart"), std::string::npos) << top;
  EXPECT_NE(html.find("<title>Exercise 3 &lt;press shop&gt; · KOVIR run book</title>"),
            std::string::npos);
  // Without them the file saved names none.
  PlantProblem plain = read_problem_file(example_path(kExamples[0].file));
  plain.labels = {};
  const std::string saved_plain = problem_file_text(plain);
  for (const char* field : {"title", "author", "notes"}) {
    // The words are looked for anywhere in the text, so an empty field or a remark naming one
    // would fail as well.
    EXPECT_EQ(saved_plain.find(field), std::string::npos) << field;
  }
}

// The README's example problem file is the press shop, title, author and notes included.
TEST(ProblemFile, TheReadmesExampleIsTheExampleProblem) {
  std::stringstream readme;
  readme << std::ifstream(std::string(KOVIR_SOURCE_DIR) + "/README.md").rdbuf();
  const std::string text = readme.str();
  const auto start = text.find("```toml\n");
  ASSERT_NE(start, std::string::npos);
  // The opening mark, three backquotes, toml and a line break, is 8 characters long. The search
  // for the end starts behind it, since it would otherwise find the opening backquotes again.
  const auto end = text.find("```", start + 8);
  const PlantProblem shown = parse_problem(text.substr(start + 8, end - start - 8), "README.md");
  EXPECT_EQ(shown, read_problem_file(example_path(kExamples[0].file)));
  // Equality alone would also hold if both texts lacked these fields, so each is asked for here.
  EXPECT_FALSE(shown.labels.title.empty());
  EXPECT_FALSE(shown.labels.author.empty());
  EXPECT_FALSE(shown.labels.notes.empty());
}

// Covers both moments at which the name can be taken: a file there before the program starts, and
// one that appears after the saving was set up but before the chart is confirmed. In both the old
// content must remain and the failure must say why.
TEST(ProblemFile, TheSavedProblemIsANewFileOrNothing) {
  TempDir dir;
  const std::string existing = dir.file("kept.toml", "a teacher's file\n");
  const Command c = replay_cli("--problem '" + example_path(kExamples[0].file) +
                                   "' --keys '{Space}' --save-problem '" + existing + "'",
                               dir);
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("exists already"), std::string::npos) << c.err;
  std::stringstream kept;
  kept << std::ifstream(existing).rdbuf();
  EXPECT_EQ(kept.str(), "a teacher's file\n");
  // A file that appears while the problem is typed is not replaced either.
  const std::string later = (dir.path / "later.toml").string();
  const std::string typed = std::string(testing::kPastHelp) + kExamples[0].typed + "{Space}";
  HeadlessBackend backend(parse_key_script(typed), 0);
  NoPrinter printer;
  ProblemSaving saving(later, {});
  // Written after `saving` is made and before the session runs, so a look at the path in the
  // constructor could not notice it; the refusal has to come from the saving itself.
  std::ofstream(later) << "written meanwhile\n";
  Session(backend, printer, &saving).run();
  ASSERT_TRUE(saving.failure());
  EXPECT_NE(saving.failure()->find("exists already"), std::string::npos);
  std::stringstream meanwhile;
  meanwhile << std::ifstream(later).rdbuf();
  EXPECT_EQ(meanwhile.str(), "written meanwhile\n");
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path)) ++files;
  EXPECT_EQ(files, 3);  // kept.toml, later.toml and stderr.txt
}

TEST(ProblemFile, NumbersAreTypedSoThatTheScreenHoldsThemExactly) {
  struct Case {
    float value;
    // How many characters the screen reads of the reply.
    std::size_t characters;
    // Empty where no reply can give exactly this value.
    std::optional<std::string> typed;
  };
  // A reply must begin with 1 to 9, so 0.5 is typed as 5e-01, and 0 and -3 have no form. The float
  // nearest to 1e20 is 100000002004087734272: its 21 digits are typed where 255 characters are
  // read, the short form where only 8 are. 1234.5678 is held as a float that needs the 9
  // characters 1234.5677, so 8 are too few, while 16777216 just fits.
  const Case cases[] = {
      {100, 8, "100"},
      {20.4F, 8, "20.4"},
      {0.5F, 255, "5e-01"},
      {1e20F, 8, "1e+20"},
      {1e20F, 255, "100000002004087734272"},
      {1234.5678F, 8, {}},
      {1234.5678F, 255, "1234.5677"},
      {0, 255, {}},
      {-3, 255, {}},
      {16777216, 8, "16777216"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(typed_number(c.value, c.characters), c.typed) << c.value << " in " << c.characters;
  }
}

}  // namespace
}  // namespace kovir
