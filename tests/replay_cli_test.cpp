// kovir-replay as a user runs it: the screenshot and the tone file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/png_file.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  fs::path dir = fs::temp_directory_path() /
                 ("kovir-cli-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  int status = 0;
  RgbImage image;
  std::string tones;

  explicit CliRun(const std::string& keys) {
    fs::create_directories(dir);
    const fs::path keys_file = dir / "keys.txt";
    std::ofstream(keys_file) << keys;
    const std::string command = std::string(KOVIR_REPLAY_PATH) + " --keys-file '" +
                                keys_file.string() + "' --screenshot '" + (dir / "p.png").string() +
                                "' --tones '" + (dir / "tones.txt").string() + "'";
    status = std::system(command.c_str());
    image = read_png((dir / "p.png").string());
    std::stringstream text;
    text << std::ifstream(dir / "tones.txt").rdbuf();
    tones = text.str();
  }
  ~CliRun() { fs::remove_all(dir); }
};

TEST(ReplayCli, ScreenshotIsThePageAtItsOwnSizeInItsDisplayColours) {
  const std::string keys =
      std::string(testing::kPastHelp) + "100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}";
  CliRun cli(keys);
  ASSERT_EQ(cli.status, 0);
  EXPECT_EQ(cli.image.width, 640);
  EXPECT_EQ(cli.image.height, 350);
  testing::ReplaySession same(keys);
  EXPECT_EQ(same.text(22, 57, 20), "    <Esc = Quit>    ");
  EXPECT_EQ(same.text(23, 57, 20), " <BackSpc = Modify> ");
  EXPECT_TRUE(cli.image.rgb == page_image(same.page()).rgb);
  // White letters on bright blue at row 22: the first cell of "<Esc" shows both colours.
  const auto rgb_at = [&](int x, int y) {
    const auto* p = &cli.image.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  bool white = false;
  bool blue = false;
  for (int y = 294; y < 308; ++y) {
    for (int x = 480; x < 488; ++x) {
      white |= rgb_at(x, y) == 0xFFFFFF;
      blue |= rgb_at(x, y) == 0x0000FF;
    }
  }
  EXPECT_TRUE(white && blue);
  EXPECT_EQ(cli.tones, "");
}

TEST(ReplayCli, ImproperSideSoundsItsTone) {
  const std::string keys =
      std::string(testing::kPastHelp) + "100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}7{Enter}";
  CliRun cli(keys);
  ASSERT_EQ(cli.status, 0);
  EXPECT_EQ(cli.tones, "700 0.2\n");
  testing::ReplaySession same(keys);
  EXPECT_EQ(same.text(22, 57, 20), "   Improper Size!   ");
  EXPECT_TRUE(cli.image.rgb == page_image(same.page()).rgb);
}

TEST(ReplayCli, BadOptionsAndScriptsAreReportedNotCrashed) {
  for (const char* args : {"--bogus", "--keys '{Nope}'", "--printer lpt1", "--clock -5"}) {
    const std::string command = std::string(KOVIR_REPLAY_PATH) + " " + args + " 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << args;
    EXPECT_NE(WEXITSTATUS(status), 0) << args;
  }
  EXPECT_EQ(std::system((std::string(KOVIR_REPLAY_PATH) + " --help >/dev/null").c_str()), 0);
  // An answer that its output cannot take is a failure.
  for (const char* answer : {"--help", "--version"}) {
    const int status = std::system(
        (std::string(KOVIR_REPLAY_PATH) + " " + answer + " >/dev/full 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << answer;
  }
}

// A folder of its own for one test, and kovir-replay run in it through the shell.
struct ReplayFolder {
  fs::path dir = fs::temp_directory_path() /
                 ("kovir-cli-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  ReplayFolder() { fs::create_directories(dir); }
  ~ReplayFolder() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  // `shell_prefix` goes before the command in a subshell (limits, traps); `environment` before
  // the program (variables). Returns the exit status; the error output is kept in `errors`.
  int run(const std::string& args, const std::string& shell_prefix = "",
          const std::string& environment = "") {
    const std::string command = "(" + shell_prefix + " exec " + environment + " " +
                                KOVIR_REPLAY_PATH + " " + args + ") 2>'" + path("errors") + "'";
    const int status = std::system(command.c_str());
    errors = read_file(path("errors"));
    fs::remove(path("errors"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string read_file(const std::string& file) {
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
  }
  std::string errors;
};

// Typed at the side prompt, 7 is improper and sounds a tone: 150 of them make a tones file of
// 1,200 bytes.
std::string many_tones() {
  std::string keys =
      std::string(testing::kPastHelp) + "100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}";
  for (int i = 0; i < 150; ++i) keys += "7{Enter}";
  return keys;
}

// A wrong option is told as a GNU program tells it: one line with the error, one with where the
// help is; status 2.
TEST(ReplayCli, WrongOptionsExitTwoWithTheErrorAndWhereTheHelpIs) {
  ReplayFolder folder;
  std::ofstream(folder.path("keys.txt")) << "x";
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {"--bogus", "unrecognized option '--bogus'"},
      {"--help=x", "option '--help' doesn't allow an argument"},
      {"--version=1", "option '--version' doesn't allow an argument"},
      {"-x", "invalid option -- 'x'"},
      {"--scr p.png", "option '--scr' is ambiguous; possibilities: '--screenshot' '--screenshots'"},
      {"--printer", "option '--printer' requires an argument"},
      {"--printer lpt1", "unknown printer 'lpt1'"},
      {"--printer file:", "unknown printer 'file:'"},
      {"--printer cups:", "unknown printer 'cups:'"},
      {"--printer ''", "unknown printer ''"},
      {"--paper a5", "--paper needs a4 or letter, not 'a5'"},
      {"--clock -5", "--clock needs seconds"},
      {"--clock 1,5", "--clock needs seconds"},
      {"--keys x --keys-file '" + folder.path("keys.txt") + "'", "cannot be given together"},
      {"keys.txt", "extra operand 'keys.txt'"},
      {"--keys x -- --help", "extra operand '--help'"},
      {"--record r.keys", "unrecognized option '--record'"},      // the window's
      {"--keys-pace real", "unrecognized option '--keys-pace'"},  // the window's
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder.run(c.args), 2) << c.args;
    const std::string first_line = folder.errors.substr(0, folder.errors.find('\n') + 1);
    EXPECT_EQ(first_line.rfind("kovir-replay: ", 0), 0U) << c.args << ": " << folder.errors;
    EXPECT_NE(first_line.find(c.error), std::string::npos) << c.args << ": " << folder.errors;
    EXPECT_EQ(folder.errors.substr(first_line.size()),
              "Try 'kovir-replay --help' for more information.\n")
        << c.args;
  }
  EXPECT_EQ(folder.files(), std::vector<std::string>{"keys.txt"});
}

// A printer that can never print is refused at the start with status 2 and its reason: a file or
// PDF printer whose folder does not exist, a PDF printer named by a folder, a file printer at a
// pipe (which would hold the program until some program read it) or a folder.
TEST(ReplayCli, APrinterThatCanNeverPrintIsRefusedAtTheStart) {
  ReplayFolder folder;
  const std::string pipe = folder.path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directories(folder.dir / "sub");
  const struct {
    std::string printer;
    std::string reason;
  } cases[] = {
      {"file:" + pipe, "printer file:" + pipe + ": " + pipe +
                           " is a pipe; the file printer writes to a file or a device"},
      {"file:" + folder.path("sub"), "is a folder; the file printer writes to a file or a device"},
      {"file:" + folder.path("no/such.txt"), "the folder " + folder.path("no") + " does not exist"},
      {"pdf:" + folder.path("no/such.pdf"), "the folder " + folder.path("no") + " does not exist"},
      {"pdf:" + folder.path("sub"), "names a folder; the PDF printer needs a file name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder.run("--keys '' --printer '" + c.printer + "'"), 2) << c.printer;
    EXPECT_NE(folder.errors.find(c.reason), std::string::npos) << folder.errors;
    EXPECT_EQ(folder.errors.rfind("kovir-replay: ", 0), 0U) << folder.errors;
  }
}

TEST(ReplayCli, OptionsAreReadAsEveryGnuProgramReadsThem) {
  ReplayFolder folder;
  const std::string keys = "--keys '" + std::string(testing::kPastHelp) + "' ";
  for (const std::string& args : std::vector<std::string>{
           keys + "--paper A4", keys + "--paper LETTER", keys + "--paper=Letter", keys + "--pap a4",
           keys + "--printer=none", keys + "--print none", "--keys-f=/dev/null",
           keys + "--clock=5 --", "-h", "--help --bogus"}) {
    EXPECT_EQ(folder.run(args + " >/dev/null"), 0) << args << ": " << folder.errors;
    EXPECT_EQ(folder.errors, "") << args;
  }
}

// Each failure exits 1 with a message, before the script runs where it can be known then (the
// script prints, so a printout file shows whether it ran), and leaves no file behind.
TEST(ReplayCli, FailuresExitOneWithAMessageAndLeaveNoFile) {
  ReplayFolder folder;
  fs::create_directories(folder.dir / "a folder");
  const std::string printing =
      std::string(testing::kPastHelp) +
      "100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}500{Enter}100{Enter}200{Enter}"
      "{Space}a{Enter}E{Enter}u{Enter}{Space}{wait 5}{Backspace}{Space}{Enter}";
  std::ofstream(folder.path("printing.txt")) << printing;
  const std::string printer = " --printer 'file:" + folder.path("printout.txt") + "'";
  const std::string keys = " --keys-file '" + folder.path("printing.txt") + "'" + printer;
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"--keys-file '" + folder.path("a folder") + "'", "it is a folder"},
      {"--keys-file /proc/self/mem", "cannot read the key file"},
      {"--keys-file '" + folder.path("none.txt") + "'", "cannot read the key file"},
      {keys + " --screenshot '" + folder.path("missing/page.png") + "'", "no folder"},
      {keys + " --tones '" + folder.path("missing/tones.txt") + "'", "no folder"},
      {keys + " --screenshot '" + folder.path("a folder") + "'", "it is a folder"},
      {"--keys '{wait 86401}'" + printer, "at most 86400 seconds"},
      {"--keys '{wait 1e9}'" + printer, "at most 86400 seconds"},
      {"--keys '{wait -1}'" + printer, "a wait needs seconds"},
      {"--keys '{wait 1,5}'" + printer, "a wait needs seconds"},
      {"--keys '{wait 86400}{wait 86400}{wait 86400}' --screenshot '" + folder.path("p.png") + "'",
       "stopped after 172800 seconds"},
      {"--screenshot /dev/full", "cannot write /dev/full: No space left on device"},
      {"--keys '" + many_tones() + "' --tones /dev/full", "cannot write /dev/full"},
      {keys + " --report '" + folder.path("printing.txt") + "'", "exists already"},
      {keys + " --report '" + folder.path("missing/r.jsonl") + "'", "cannot create"},
      {keys + " --screenshots '" + folder.path("missing") + "'", "it is no folder"},
      {keys + " --screenshots '" + folder.path("printing.txt") + "'", "it is no folder"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder.run(c.args), 1) << c.args;
    EXPECT_EQ(folder.errors.rfind("kovir-replay: ", 0), 0U) << c.args << ": " << folder.errors;
    EXPECT_NE(folder.errors.find(c.says), std::string::npos) << c.args << ": " << folder.errors;
    EXPECT_FALSE(fs::exists(folder.path("printout.txt"))) << c.args << " ran the script";
    EXPECT_FALSE(fs::exists(folder.path("p.png"))) << c.args;
  }
  const std::vector<std::string> left = {"a folder", "printing.txt"};
  auto files = folder.files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, left);
}

// A file that cannot be written whole (here: a file size limit, as a full disk) is not written at
// all: an earlier file of that name stays as it was, and no part of the new one is left.
TEST(ReplayCli, AFileThatCannotBeWrittenWholeLeavesTheEarlierOne) {
  ReplayFolder folder;
  const std::string small_files = "trap '' XFSZ; ulimit -f 1;";  // 512 bytes at most
  for (const std::string name : {"page.png", "tones.txt"}) {
    std::ofstream(folder.path(name)) << "earlier";
    const std::string option = name == "page.png" ? "--screenshot" : "--tones";
    EXPECT_EQ(folder.run("--keys '" + many_tones() + "' " + option + " '" + folder.path(name) + "'",
                         small_files),
              1)
        << name;
    EXPECT_NE(folder.errors.find("cannot write " + folder.path(name) + ": File too large"),
              std::string::npos)
        << folder.errors;
    EXPECT_EQ(ReplayFolder::read_file(folder.path(name)), "earlier");
  }
  EXPECT_EQ(folder.files().size(), 2U);
  // Without the limit both are written, over the earlier ones.
  EXPECT_EQ(folder.run("--keys '" + many_tones() + "' --screenshot '" + folder.path("page.png") +
                       "' --tones '" + folder.path("tones.txt") + "'"),
            0);
  EXPECT_EQ(read_png(folder.path("page.png")).width, 640);
  EXPECT_EQ(ReplayFolder::read_file(folder.path("tones.txt")).size(), 150U * 8);
}

// The same whole run (a printout, tones, the optimum layout) under no locale at all, under
// C.UTF-8 and under a locale with a decimal comma gives the same files, byte for byte.
TEST(ReplayCli, AWholeRunWritesTheSameFilesUnderEveryLocale) {
  ReplayFolder folder;
  std::string keys = std::string(testing::kPastHelp) +
                     "100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}500{Enter}"
                     "100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}"
                     "{wait 5}{Backspace}{Space}{Enter}{Enter}";
  for (int i = 0; i < 8; ++i) keys += "{wait 5}{Enter}";
  keys += "{wait 3.5}{Space}{wait 1.25}{Backspace}{Space}{Enter}";
  std::ofstream(folder.path("keys.txt")) << keys;
  const struct {
    const char* name;
    const char* environment;
  } locales[] = {
      {"none", "env -i PATH=/usr/bin:/bin"},
      {"C.UTF-8", "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 LC_ALL=C.UTF-8"},
      {"de_DE.UTF-8", "env -i PATH=/usr/bin:/bin LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8"},
  };
  std::map<std::string, std::string> first;
  for (const auto& l : locales) {
    const std::string out = folder.path(l.name);
    ASSERT_EQ(folder.run("--keys-file '" + folder.path("keys.txt") + "' --clock 43210.5" +
                             " --printer 'file:" + out + ".txt' --screenshot '" + out +
                             ".png' --tones '" + out + ".tones'",
                         "", l.environment),
              0)
        << l.name << ": " << folder.errors;
    for (const std::string ext : {".txt", ".png", ".tones"}) {
      const std::string bytes = ReplayFolder::read_file(out + ext);
      if (first.count(ext) == 0) {
        first[ext] = bytes;
        EXPECT_FALSE(bytes.empty()) << ext;
      } else {
        EXPECT_TRUE(bytes == first[ext]) << l.name << ext << " differs";
      }
    }
  }
  EXPECT_NE(first[".txt"].find("TOTAL  CLOSENESS  RATING = "), std::string::npos);
  EXPECT_NE(first[".tones"].find("0.5\n"), std::string::npos);  // a fraction in the file
}

// The key tokens of a script, one a key, so that a test can replay every beginning of it.
std::vector<std::string> tokens_of(const std::string& script) {
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < script.size();) {
    const std::size_t end = script[i] == '{' ? script.find('}', i) + 1 : i + 1;
    tokens.push_back(script.substr(i, end - i));
    i = end;
  }
  return tokens;
}

// --screenshots DIR: the page at every wait for a key, in order, the last one the page the run
// ended on; --screenshot FILE stays the page at the very end, which a finished run has cleared.
TEST(ReplayCli, ScreenshotsAreThePageAtEveryKeyWaitInOrder) {
  ReplayFolder folder;
  fs::create_directories(folder.dir / "pages");
  // Each key here is read at a wait with no time limit: the title's pages, the help menu, the
  // plant length (digit by digit) and the width, and Esc at the closing prompt ends the program.
  const std::string script = std::string(testing::kPastHelp) +
                             "12{Backspace}00{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}"
                             "{Esc}";
  const std::vector<std::string> keys = tokens_of(script);
  ASSERT_EQ(folder.run("--keys '" + script + "' --screenshots '" + folder.path("pages") +
                       "' --screenshot '" + folder.path("end.png") + "'"),
            0)
      << folder.errors;
  // The page at the n-th wait is the page that the first n - 1 keys leave.
  std::string typed;
  for (std::size_t n = 1; n <= keys.size(); ++n) {
    const fs::path page = folder.dir / "pages" / ("kovir-" + std::to_string(n) + ".png");
    ASSERT_TRUE(fs::exists(page)) << page;
    testing::ReplaySession same(typed);
    EXPECT_TRUE(read_png(page.string()).rgb == page_image(same.page()).rgb) << page;
    typed += keys[n - 1];
  }
  const std::size_t pages = static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder.dir / "pages"), fs::directory_iterator()));
  EXPECT_EQ(pages, keys.size());  // Esc ends the program: no wait after it
  EXPECT_TRUE(read_png(folder.path("end.png")).rgb ==
              page_image(testing::ReplaySession(script).page()).rgb);
  // A folder that holds pages of an earlier run is refused before the run, and left as it was.
  EXPECT_EQ(folder.run("--keys '" + script + "' --screenshots '" + folder.path("pages") + "'"), 1);
  EXPECT_NE(folder.errors.find("holds kovir-"), std::string::npos) << folder.errors;
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder.dir / "pages"),
                                                   fs::directory_iterator())),
            pages);
}

// A whole run of three layouts an iteration, whose report has a run, a problem, nine layout
// lines and an end line.
std::string reported_run() {
  std::string keys = std::string(testing::kPastHelp) +
                     "100{Enter}60{Enter}3{Enter}{Enter}{Enter}3{Enter}{Enter}{Enter}500{Enter}"
                     "100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}"
                     "{wait 5}{Backspace}{Space}{Enter}{Enter}";
  for (int i = 0; i < 8; ++i) keys += "{wait 5}{Enter}";
  return keys + "{wait 3.5}{Space}";
}

// A finished run: its last page at a key wait is the optimum layout with its rating, though the
// program's last act (Esc there) cleared the page that --screenshot writes.
TEST(ReplayCli, TheLastScreenshotOfAFinishedRunIsItsOptimumLayout) {
  ReplayFolder folder;
  fs::create_directories(folder.dir / "pages");
  const std::string script = reported_run();
  ASSERT_EQ(folder.run("--keys '" + script + "{Esc}' --screenshots '" + folder.path("pages") +
                       "' --screenshot '" + folder.path("end.png") + "'"),
            0)
      << folder.errors;
  const auto pages = static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder.dir / "pages"), fs::directory_iterator()));
  testing::ReplaySession optimum(script);
  ASSERT_EQ(optimum.text(1, 25, 29), "O P T I M U M     L A Y O U T");
  const RgbImage last =
      read_png((folder.dir / "pages" / ("kovir-" + std::to_string(pages) + ".png")).string());
  EXPECT_TRUE(last.rgb == page_image(optimum.page()).rgb);
  EXPECT_FALSE(read_png(folder.path("end.png")).rgb == last.rgb);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// With no print server, the window's default printer writes each printout as a PDF file in the
// current folder, numbered from 1 past every name taken, and tells it once.
TEST(ReplayCli, TheDefaultPrinterWithNoPrintServerWritesNumberedPdfFilesHere) {
  ReplayFolder folder;
  std::ofstream(folder.path("kovir-printout-1.pdf")) << "kept";
  const std::string example = std::string(KOVIR_SOURCE_DIR) + "/examples/press-shop.kovir.toml";
  ASSERT_EQ(folder.run("--printer auto --problem '" + example +
                           "' --keys '{Space}{wait 2}{Backspace}{Space}{Enter}{wait 2}{Backspace}"
                           "{Space}{Enter}'",
                       "cd '" + folder.dir.string() + "' &&",
                       // fontconfig, which the PDF printer uses, keeps what LeakSanitizer
                       // counts as lost in a sanitizer build.
                       "env LSAN_OPTIONS=suppressions=" + std::string(KOVIR_SOURCE_DIR) +
                           "/tests/lsan_suppressions.txt:print_suppressions=0 CUPS_SERVER='" +
                           folder.path("no-server") + "'"),
            0)
      << folder.errors;
  EXPECT_EQ(folder.errors,
            "kovir-replay: no print server has a default printer (no print server "
            "answers at " +
                folder.path("no-server") +
                "): printouts go to PDF files kovir-printout-N.pdf in the current "
                "folder\n");
  EXPECT_EQ(ReplayFolder::read_file(folder.path("kovir-printout-1.pdf")), "kept");
  for (const char* name : {"kovir-printout-2.pdf", "kovir-printout-3.pdf"}) {
    EXPECT_EQ(ReplayFolder::read_file(folder.path(name)).substr(0, 5), "%PDF-") << name;
  }
  EXPECT_FALSE(fs::exists(folder.path("kovir-printout-4.pdf")));
}

// --through: once the keys run out, Space confirms the chart, Enter goes on at each layout, Space
// ends the optimum's animation and Esc the program; a reply being typed gets no key.
TEST(ReplayCli, ThroughGoesOnToTheProgramsEndAndTypesIntoNoReply) {
  const std::string example = std::string(KOVIR_SOURCE_DIR) + "/examples/press-shop.kovir.toml";
  struct Case {
    std::string keys;
    bool with_problem;
    bool finished;  // generation ran through and the program ended at the optimum
  };
  const Case cases[] = {
      {"{Space}", true, true},       // the README's example
      {"", true, true},              // the chart confirmed by --through itself
      {"{Space}", false, false},     // past the title the plant screen asks a reply
      {"{Backspace}", true, false},  // the chart's pair to be changed is asked
  };
  for (const Case& c : cases) {
    ReplayFolder folder;
    const std::string args = "--keys '" + c.keys + "' --through --report '" +
                             folder.path("r.jsonl") + "'" +
                             (c.with_problem ? " --problem '" + example + "'" : "");
    ASSERT_EQ(folder.run(args), 0) << c.keys << ": " << folder.errors;
    int shown = 0;
    bool ended = false;
    for (const std::string& line : lines_of(ReplayFolder::read_file(folder.path("r.jsonl")))) {
      const auto json = nlohmann::json::parse(line);
      if (json["type"] == "layout" && json["shown"] == true) ++shown;
      if (json["type"] == "end") ended = true;
    }
    EXPECT_EQ(ended, c.finished) << c.keys;
    if (c.finished) {
      EXPECT_GT(shown, 1) << c.keys;
    } else {
      EXPECT_EQ(shown, 0) << c.keys;
    }
  }
}

// A report on a disk that fills up (here: a file size limit, which fails a write as a full disk
// does) keeps its whole lines and no part of the next one; the run goes on to its end, and ends
// with status 1 and the reason, in the replay's own name.
TEST(ReplayCli, AReportThatCannotBeWrittenWholeKeepsItsWholeLinesAndTheRunEndsWithOne) {
  ReplayFolder folder;
  std::ofstream(folder.path("run.keys")) << reported_run();
  const std::string run = "--keys-file '" + folder.path("run.keys") + "' --report ";
  ASSERT_EQ(folder.run(run + "'" + folder.path("whole.jsonl") + "'"), 0) << folder.errors;
  const std::vector<std::string> whole =
      lines_of(ReplayFolder::read_file(folder.path("whole.jsonl")));
  ASSERT_EQ(whole.size(), 1U + 1U + 9U + 1U + 1U);  // run, problem, layouts, study, end
  const std::size_t whole_size = fs::file_size(folder.path("whole.jsonl"));
  // The limit in 512-byte blocks, as the shell's ulimit -f counts them.
  for (std::size_t blocks = 1; blocks * 512 < whole_size; ++blocks) {
    const std::string report = folder.path("cut-" + std::to_string(blocks) + ".jsonl");
    EXPECT_EQ(folder.run(run + "'" + report + "'",
                         "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + ";"),
              1)
        << blocks;
    // The run prints a layout to no printer, which is told too.
    EXPECT_EQ(folder.errors,
              "kovir-replay: printer none: no printer was chosen\n"
              "kovir-replay: the report " +
                  report +
                  " could not be written: File too large; it ends at its last "
                  "whole line\n")
        << blocks;
    const std::string text = ReplayFolder::read_file(report);
    EXPECT_LE(text.size(), blocks * 512);
    ASSERT_FALSE(text.empty()) << blocks;
    EXPECT_EQ(text.back(), '\n') << blocks;
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_LT(lines.size(), whole.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const auto line = nlohmann::json::parse(lines[k]);  // throws for a cut line
      // The run line names its own report file; the others are those of the whole report.
      if (k == 0) {
        EXPECT_EQ(line["type"], "run");
      } else {
        EXPECT_EQ(lines[k], whole[k]) << blocks << " line " << k + 1;
      }
    }
  }
  // Not even the run line goes in (a printer file name of 200 letters makes it longer than the
  // limit): nothing is left, and nothing was run.
  const std::string printout = folder.path(std::string(200, 'p') + ".txt");
  EXPECT_EQ(
      folder.run(run + "'" + folder.path("none.jsonl") + "' --printer 'file:" + printout + "'",
                 "trap '' XFSZ; ulimit -f 1;"),
      1);
  EXPECT_EQ(folder.errors, "kovir-replay: cannot write the report " + folder.path("none.jsonl") +
                               ": File too large\n");
  EXPECT_FALSE(fs::exists(folder.path("none.jsonl")));
  EXPECT_FALSE(fs::exists(printout));
}

// ---- Runs that stop short, and outputs that cannot be written -------------------------------

std::string press_shop() {
  return std::string(KOVIR_SOURCE_DIR) + "/examples/press-shop.kovir.toml";
}

// Every output of a run but the pages goes to `folder`.
std::string outputs_in(const ReplayFolder& folder) {
  return " --printer none --save-problem '" + folder.path("saved.toml") + "' --report '" +
         folder.path("run.jsonl") + "' --book '" + folder.path("run.html") + "' --tones '" +
         folder.path("tones.txt") + "' --screenshot '" + folder.path("end.png") + "'";
}

// The page folder on a disk that fills up (a small file system of its own, mounted in a mount
// namespace of the test's own) is as the report on one: told once, at the end, with status 1,
// and the run and its other outputs go on whole.
TEST(ReplayCli, APageFolderOnAFullDiskIsToldOnceAndTheOtherOutputsAreWritten) {
  if (std::system("unshare -rm true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace to be had here (unshare -rm), so no small disk";
  }
  ReplayFolder folder;
  fs::create_directories(folder.dir / "pages");
  const std::string pages = folder.path("pages");
  const std::string command = "unshare -rm sh -c \"mount -t tmpfs -o size=16k none '" + pages +
                              "' && exec " + KOVIR_REPLAY_PATH + " --problem '" + press_shop() +
                              "' --keys '{Space}{wait 5}{Enter}{Esc}'" + outputs_in(folder) +
                              " --screenshots '" + pages + "'\" 2>'" + folder.path("errors") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The small disk is gone with the namespace; the pages it held were counted in the message.
  const std::string errors = ReplayFolder::read_file(folder.path("errors"));
  const std::string start = "kovir-replay: cannot write " + pages + "/kovir-";
  ASSERT_EQ(errors.rfind(start, 0), 0U) << errors;
  const int failed = std::atoi(errors.c_str() + start.size());
  ASSERT_GT(failed, 1) << errors;
  EXPECT_EQ(errors, start + std::to_string(failed) +
                        ".png: No space left on device; the pages after kovir-" +
                        std::to_string(failed - 1) + ".png were not written\n");
  // The other outputs are whole.
  EXPECT_EQ(read_png(folder.path("end.png")).width, 640);
  EXPECT_FALSE(ReplayFolder::read_file(folder.path("tones.txt")).empty());
  EXPECT_NE(ReplayFolder::read_file(folder.path("saved.toml")).find("rows = ["), std::string::npos);
  const std::string book = ReplayFolder::read_file(folder.path("run.html"));
  EXPECT_NE(book.find("</html>"), std::string::npos);
  const std::vector<std::string> report =
      lines_of(ReplayFolder::read_file(folder.path("run.jsonl")));
  ASSERT_GT(report.size(), 2U);  // the run, the problem and a layout, each line whole
  for (const std::string& line : report) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}

// A run stopped at the two days of virtual time writes nothing more, and tells what it wrote
// while it ran and what it did not write.
TEST(ReplayCli, TheTwoDayStopTellsWhatWasWrittenAndWhatNot) {
  ReplayFolder folder;
  fs::create_directories(folder.dir / "pages");
  const std::string waits = "{wait 86400}{wait 86400}{wait 86400}";
  const std::string outputs = outputs_in(folder) + " --screenshots '" + folder.path("pages") + "'";
  EXPECT_EQ(folder.run("--problem '" + press_shop() + "' --keys '{Space}" + waits + "'" + outputs),
            1);
  const auto pages = static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder.dir / "pages"), fs::directory_iterator()));
  ASSERT_GT(pages, 1U);
  EXPECT_EQ(folder.errors,
            "kovir-replay: the replay was stopped after 172800 seconds (two days) of virtual "
            "time; written before the stop: the saved problem " +
                folder.path("saved.toml") + ", the report " + folder.path("run.jsonl") +
                " and the pages kovir-1.png to kovir-" + std::to_string(pages) + ".png in " +
                folder.path("pages") + "; not written: the screenshot " + folder.path("end.png") +
                ", the tones " + folder.path("tones.txt") + " and the run book " +
                folder.path("run.html") + "\n");
  EXPECT_TRUE(fs::exists(folder.path("saved.toml")));
  EXPECT_TRUE(fs::exists(folder.path("run.jsonl")));
  for (const char* never : {"end.png", "tones.txt", "run.html"}) {
    EXPECT_FALSE(fs::exists(folder.path(never))) << never;
  }
  // Stopped before the chart is confirmed, with nothing written as it ran.
  EXPECT_EQ(folder.run("--problem '" + press_shop() + "' --keys '" + waits + "' --save-problem '" +
                       folder.path("second.toml") + "'"),
            1);
  EXPECT_EQ(folder.errors,
            "kovir-replay: the replay was stopped after 172800 seconds (two days) of virtual "
            "time; nothing was written\n");
  // A report cut short by a full disk (a file size limit here) is told as written up to its
  // last whole line, and why it ends there.
  const std::string cut = folder.path("cut.jsonl");
  EXPECT_EQ(folder.run("--problem '" + press_shop() + "' --keys '{Space}" + waits + "' --report '" +
                           cut + "'",
                       "trap '' XFSZ; ulimit -f 1;"),
            1);
  EXPECT_EQ(folder.errors,
            "kovir-replay: the replay was stopped after 172800 seconds (two days) of virtual "
            "time; written before the stop: the report " +
                cut +
                " up to its last whole line\n"
                "kovir-replay: the report " +
                cut + " could not be written: File too large; it ends at its last whole line\n");
}

// The run book of a whole run, written ahead as generation ends: where it cannot be written
// whole, it is told as any file is, and nothing of it is left.
TEST(ReplayCli, ARunBookThatCannotBeWrittenWholeLeavesNothing) {
  ReplayFolder folder;
  std::string keys = "{Space}";
  for (int k = 0; k < 15; ++k) keys += "{wait 2}{Enter}";
  keys += "{wait 3}{Space}";
  const std::string book = folder.path("run.html");
  const std::string run =
      "--problem '" + press_shop() + "' --keys '" + keys + "' --book '" + book + "'";
  EXPECT_EQ(folder.run(run, "trap '' XFSZ; ulimit -f 1;"), 1);
  EXPECT_EQ(folder.errors,
            "kovir-replay: cannot write the run book " + book + ": File too large\n");
  EXPECT_TRUE(folder.files().empty());
  // Without the limit it is the whole run's.
  ASSERT_EQ(folder.run(run), 0) << folder.errors;
  const std::string page = ReplayFolder::read_file(book);
  EXPECT_NE(page.find("</body></html>"), std::string::npos);
  EXPECT_EQ(page.find("ended before generation was over"), std::string::npos);
  EXPECT_EQ(folder.files(), std::vector<std::string>{"run.html"});
}

}  // namespace
}  // namespace kovir
