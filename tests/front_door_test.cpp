// The options of both front doors.
#include "app/front_door.h"

#include <gtest/gtest.h>

namespace kovir {
namespace {

TEST(FrontDoor, APrinterValueThatIsNoDestinationIsAnOptionErrorForBothDoors) {
  for (const bool replay : {false, true}) {
    for (const char* bad : {"lpt1", "", "file:", "cups:", "CUPS", "none:x", "file"}) {
      EXPECT_THROW(parse_options({"--printer", bad}, replay), OptionsError) << bad;
      EXPECT_THROW(parse_options({std::string("--printer=") + bad}, replay), OptionsError) << bad;
    }
    for (const char* good : {"cups", "none", "cups:office", "file:out.txt", "file:/tmp/a b"}) {
      EXPECT_EQ(parse_options({"--printer", good}, replay).printer, good);
    }
  }
}

TEST(FrontDoor, TheReplayTakesOneKeyScriptAndAClockInSecondsWrittenWithAPoint) {
  EXPECT_THROW(parse_options({"--keys", "a", "--keys-file", "f"}, true), OptionsError);
  EXPECT_THROW(parse_options({"--keys-file=f", "--keys=a"}, true), OptionsError);
  EXPECT_DOUBLE_EQ(*parse_options({"--clock", "43210.5"}, true).clock_s, 43210.5);
  for (const char* bad : {"1,5", "-1", "86400", "nan", "inf", "12s", "", " 5"}) {
    EXPECT_THROW(parse_options({"--clock", bad}, true), OptionsError) << bad;
  }
  EXPECT_THROW(parse_options({"--keys", "a"}, false), OptionsError);  // not the window's option
}

}  // namespace
}  // namespace kovir
