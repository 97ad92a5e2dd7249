// The options of both front doors.
#include "app/program/front_door.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace kovir {
namespace {

TEST(FrontDoor, APrinterValueThatIsNoDestinationIsAnOptionErrorForBothDoors) {
  for (const bool replay : {false, true}) {
    for (const char* bad : {"lpt1", "", "file:", "cups:", "CUPS", "none:x", "file"}) {
      EXPECT_THROW(parse_options({"--printer", bad}, replay), OptionsError) << bad;
      EXPECT_THROW(parse_options({std::string("--printer=") + bad}, replay), OptionsError) << bad;
    }
    for (const char* good :
         {"auto", "cups", "none", "cups:office", "file:out.txt", "file:/tmp/a b"}) {
      EXPECT_EQ(parse_options({"--printer", good}, replay).printer, good);
    }
  }
}

TEST(FrontDoor, TheReplayTakesOneKeyScriptAndAClockInSecondsWrittenWithAPoint) {
  // The two script sources exclude each other in either order and in either spelling.
  EXPECT_THROW(parse_options({"--keys", "a", "--keys-file", "f"}, true), OptionsError);
  EXPECT_THROW(parse_options({"--keys-file=f", "--keys=a"}, true), OptionsError);
  EXPECT_DOUBLE_EQ(*parse_options({"--clock", "43210.5"}, true).clock_s, 43210.5);
  // The value must be a plain number from start to end and below 86400, the seconds of a whole
  // day. A comma, a trailing unit and a leading space are all refused.
  for (const char* bad : {"1,5", "-1", "86400", "nan", "inf", "12s", "", " 5"}) {
    EXPECT_THROW(parse_options({"--clock", bad}, true), OptionsError) << bad;
  }
  EXPECT_THROW(parse_options({"--clock", "5"}, false), OptionsError);  // not the window's option
}

// The message of the option error for `args`, or "" when they are accepted.
std::string refusal(const std::vector<std::string>& args, bool replay) {
  // Only `OptionsError` is turned into text; another exception would still fail the calling test.
  // An empty result can't match the non-empty texts expected below, so wrongly accepted arguments
  // show up as a mismatch.
  try {
    parse_options(args, replay);
  } catch (const OptionsError& e) {
    return e.what();
  }
  return "";
}

TEST(FrontDoor, OptionsAreRefusedInGetoptLongsWordsAndNoOperandIsTaken) {
  const struct {
    std::vector<std::string> args;
    // The door decides which names a short form can match: `--keys` is a full name in the replay,
    // but in the window it only begins `--keys-file` and `--keys-pace`.
    bool replay;
    const char* refused;
  } cases[] = {
      {{"--bogus"}, false, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, true, "unrecognized option '--bogus=1'"},
      {{"--help=x"}, false, "option '--help' doesn't allow an argument"},
      {{"--vers=x"}, true, "option '--version' doesn't allow an argument"},
      {{"-x"}, false, "invalid option -- 'x'"},
      {{"--report"}, false, "option '--report' requires an argument"},
      {{"--re", "r"},
       false,
       "option '--re' is ambiguous; possibilities: '--report' '--renderer' '--record'"},
      {{"--key", "a"}, true, "option '--key' is ambiguous; possibilities: '--keys-file' '--keys'"},
      {{"x.keys"}, false, "extra operand 'x.keys'"},
      {{"--printer", "none", "--", "--help"}, true, "extra operand '--help'"},
      {{"--paper", "A5"}, false, "--paper needs a4 or letter, not 'A5'"},
      {{"--keys-pace", "slow", "--keys-file", "k"}, false, "--keys-pace needs fast or real"},
      {{"--keys-pace", "real"}, false, "--keys-pace needs --keys-file"},
      // Each door's own options are unknown to the other.
      {{"--keys", "a"},
       false,
       "option '--keys' is ambiguous; possibilities: '--keys-file' '--keys-pace'"},
      {{"--clock", "5"}, false, "unrecognized option '--clock'"},
      {{"--screenshots", "d"}, false, "unrecognized option '--screenshots'"},
      {{"--tones", "t"}, false, "unrecognized option '--tones'"},
      {{"--record", "r"}, true, "unrecognized option '--record'"},
      {{"--renderer", "software"}, true, "unrecognized option '--renderer'"},
      {{"--keys-pace", "real"}, true, "unrecognized option '--keys-pace'"},
  };
  for (const auto& c : cases) {
    // Only the start of the message is compared, so an expected text may stop before the message
    // does. A message shorter than the expected text still fails.
    EXPECT_EQ(refusal(c.args, c.replay).substr(0, std::string(c.refused).size()), c.refused)
        << c.args.front();
  }
}

TEST(FrontDoor, OptionsMayBeShortenedTakeTheirValueEitherWayAndEndAtTwoDashes) {
  const Options o = parse_options({"--pap=A4", "--rep", "r.jsonl", "--pri", "file:p", "--"}, true);
  EXPECT_EQ(o.paper, "a4");
  EXPECT_EQ(o.report, "r.jsonl");
  EXPECT_EQ(o.printer, "file:p");
  const std::vector<std::pair<std::string, std::string>> given = {
      {"paper", "A4"}, {"report", "r.jsonl"}, {"printer", "file:p"}};
  EXPECT_EQ(o.given, given);
  EXPECT_EQ(parse_options({"--paper", "LETTER"}, false).paper, "letter");
  EXPECT_EQ(parse_options({}, false).paper, "");  // the locale's
  EXPECT_EQ(parse_options({"--screenshots", "d", "--screenshot=e.png"}, true).screenshots, "d");
  // The default printers, and a value that looks like an option is still a value.
  EXPECT_EQ(parse_options({}, false).printer, "auto");
  EXPECT_EQ(parse_options({}, true).printer, "none");
  EXPECT_EQ(parse_options({"--keys", "--help"}, true).keys, "--help");
  // --help and --version end the reading where they stand, as in every GNU program.
  EXPECT_TRUE(parse_options({"--help", "--bogus"}, false).help);
  EXPECT_TRUE(parse_options({"-h"}, true).help);
  EXPECT_TRUE(parse_options({"--vers"}, false).version);
  EXPECT_EQ(refusal({"--bogus", "--help"}, false), "unrecognized option '--bogus'");
  // The pace of a typed key file.
  EXPECT_EQ(parse_options({"--keys-file", "k"}, false).keys_pace, KeysPace::Fast);
  EXPECT_EQ(parse_options({"--keys-file", "k", "--keys-pace=real"}, false).keys_pace,
            KeysPace::Real);
}

// A front door's main, answering `option` in a child whose stdout is `out`: its status and
// what it said on stderr.
testing::ChildEnd door_answering(const char* program, bool replay, const std::string& option,
                                 const char* out) {
  return testing::run_in_child([&](int errors) {
    const int fd = ::open(out, O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(errors, 2) < 0) return 99;
    std::string word = option;
    std::string name = program;
    std::vector<char*> argv = {name.data(), word.data(), nullptr};
    return front_door_main(2, argv.data(), program, replay, "Usage: the program\n",
                           [](const Options&) { return 0; });
  });
}

// --help and --version that stdout cannot take (a full disk) are a write error, told as a GNU
// program tells it, status 1; taken, they are status 0 and nothing on stderr.
TEST(FrontDoor, AnAnswerThatStdoutCannotTakeIsAWriteError) {
  for (const auto& [program, replay] : {std::pair{"kovir", false}, {"kovir-replay", true}}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const testing::ChildEnd full = door_answering(program, replay, option, "/dev/full");
      EXPECT_EQ(full.status, 1);
      EXPECT_EQ(full.said, std::string(program) + ": write error: No space left on device\n");
      const testing::ChildEnd taken = door_answering(program, replay, option, "/dev/null");
      EXPECT_EQ(taken.status, 0);
      EXPECT_EQ(taken.said, "");
    }
  }
}

}  // namespace
}  // namespace kovir
