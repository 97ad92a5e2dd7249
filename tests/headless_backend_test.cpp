#include "platform/replay/headless_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/files/console_fonts.h"
#include "platform/process/outside_work.h"
#include "platform/replay/key_script.h"
#include "shell/page.h"
#include "shell/program_end.h"

namespace kovir {
namespace {

class Headless : public ::testing::Test {
 protected:
  void start(std::string_view script) {
    backend = std::make_unique<HeadlessBackend>(parse_key_script(script), 100.0);
    backend->attach(page, keys);
  }
  Page page{large_console_font(), small_console_font()};
  Keyboard keys;
  std::unique_ptr<HeadlessBackend> backend;
};

TEST_F(Headless, ClockValuesGoToTheReadsBeforeTheNextKey) {
  start("{clock 500.5}{wait 2}{clock 700.25}a{clock 900}b");
  EXPECT_EQ(backend->keys_left(), 2U);
  EXPECT_FALSE(backend->wait_for_press(1.0));   // waits look past the clock values
  EXPECT_DOUBLE_EQ(backend->clock_s(), 500.5);  // the first read takes the first value
  EXPECT_FALSE(backend->wait_for_press(0.5));
  EXPECT_DOUBLE_EQ(backend->clock_s(), 700.25);        // the second the second
  EXPECT_DOUBLE_EQ(backend->clock_s(), 700.25);        // none left before a: time goes on
  EXPECT_TRUE(backend->wait_for_press(std::nullopt));  // the rest of the wait, then a
  EXPECT_TRUE(backend->wait_for_press(std::nullopt));  // b, with no read of 900 before it
  EXPECT_FALSE(backend->wait_for_press(0.25));
  EXPECT_DOUBLE_EQ(backend->clock_s(), 900.25);  // so b set the time of day
  backend->tone(700, 18.2F);
  EXPECT_NEAR(backend->clock_s(), 901.25, 1e-6);
}

TEST_F(Headless, APauseEndsOnTheNextKeyEvenWithAnOlderOneBuffered) {
  start("ab");
  keys.press(Key::character('z'));
  EXPECT_TRUE(backend->wait_for_press(1.0));
  EXPECT_EQ(keys.size(), 2U);
  EXPECT_DOUBLE_EQ(backend->clock_s(), 100.0);  // a key ends the pause at once
}

TEST_F(Headless, APauseWithNoKeyLeftRunsOutAndAWaitEndsTheReplay) {
  start("");
  EXPECT_FALSE(backend->wait_for_press(1.0));
  EXPECT_DOUBLE_EQ(backend->clock_s(), 101.0);
  try {
    backend->wait_for_press(std::nullopt);
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, EndReason::ScriptDone);
  }
  EXPECT_THROW(backend->poll(), ProgramEnd);
}

// A replay gives up what it waits on outside it (a print server) only when no printing step is
// carried out for too long: a printout of many pieces, each slower than a look but each of which
// was printed, goes on however long they take together.
TEST_F(Headless, OutsideWorkIsGivenUpOnlyWhenOneThingTakesTooLong) {
  backend = std::make_unique<HeadlessBackend>(parse_key_script(""), 100.0, 0.3);
  backend->attach(page, keys);
  const auto taking = [](int ms, int result) {
    return std::function<int()>([ms, result] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return result;
    });
  };
  for (int piece = 0; piece < 12; ++piece) {  // 480 ms together, past the 300 ms limit
    EXPECT_EQ(run_outside<int>(*backend, taking(40, piece)), piece);
    backend->outside_done();  // the piece was printed
  }
  try {
    run_outside<int>(*backend, taking(450, 0));
    FAIL() << "a wait past the limit goes on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, EndReason::ScriptDone);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // its thread ends
}

TEST_F(Headless, WaitsLetVirtualTimePass) {
  start("{wait 2.5}x");
  EXPECT_FALSE(backend->wait_for_press(1.0));  // the pause runs out inside the wait
  EXPECT_DOUBLE_EQ(backend->clock_s(), 101.0);
  EXPECT_TRUE(backend->wait_for_press(std::nullopt));  // the rest of the wait, then x
  EXPECT_DOUBLE_EQ(backend->clock_s(), 102.5);
  EXPECT_EQ(keys.take(), Key::character('x'));
}

// Two days of virtual time at most, however the time passes: no script makes a replay endless.
TEST_F(Headless, TheReplayStopsAtItsTimeLimitAndSaysSo) {
  start("{wait 86400}{wait 86400}{wait 86400}x");
  EXPECT_THROW(backend->wait_for_press(std::nullopt), ProgramEnd);
  EXPECT_TRUE(backend->time_limit_reached());
  EXPECT_TRUE(keys.empty());
  start("{wait 86400}{wait 86400}{wait 10}");
  EXPECT_THROW(
      while (true) {
        backend->poll();
        backend->frame_done();
      },
      ProgramEnd);
  EXPECT_TRUE(backend->time_limit_reached());
  start("");
  EXPECT_THROW(backend->wait_for_press(std::nullopt), ProgramEnd);  // the script ran out
  EXPECT_FALSE(backend->time_limit_reached());
}

TEST_F(Headless, FramesAndTonesTakeVirtualTimeOnly) {
  start("{wait 0.5}y");
  for (int i = 0; i < 25; ++i) {
    backend->poll();
    backend->frame_done();
  }
  EXPECT_TRUE(keys.empty());  // 25 frames are not yet half a second
  for (int i = 0; i < 5 && keys.empty(); ++i) {
    backend->poll();
    backend->frame_done();
  }
  EXPECT_EQ(keys.take(), Key::character('y'));
  backend->tone(700, 18.2F);
  EXPECT_NEAR(backend->elapsed_s(), 1.5, 0.05);
  ASSERT_EQ(backend->tones().size(), 1U);
  EXPECT_FLOAT_EQ(backend->tones()[0].frequency_hz, 700);
}

}  // namespace
}  // namespace kovir
