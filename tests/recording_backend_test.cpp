#include "platform/replay/recording_backend.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "app/program/session.h"
#include "platform/replay/key_recording.h"
#include "platform/replay/key_script.h"
#include "shell/program_end.h"
#include "support/fake_printer.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::FakePrinter;
using testing::ReplaySession;

// A user at the window, in simulated real time. The user's script is a key script whose waits
// say how long after the key before the user presses the next one (0.12 s when none is given;
// a wait below a millisecond presses the key together with the one before, as a burst of typing
// comes in one batch of events). Keys reach the window's buffer whenever the program waits,
// polls or ends a frame after their time; frames take a little more than 1/60 s, tones none.
class UserAtWindow final : public Backend {
 public:
  explicit UserAtWindow(std::string_view script, double clock_start_s = 41000.0)
      : clock_start_s_(clock_start_s) {
    double delay_s = 0;
    bool waited = false;
    for (const ScriptStep& step : parse_key_script(script)) {
      if (step.is_wait()) {
        delay_s += step.wait_s;
        waited = true;
        continue;
      }
      presses_.push_back({waited ? delay_s : kTypingGapSeconds, step.key});
      delay_s = 0;
      waited = false;
    }
  }

  void attach(const Page&, Keyboard& keys) override { keys_ = &keys; }
  bool wait_for_press(std::optional<double> limit_s) override {
    const double deadline = limit_s ? now_s_ + *limit_s : std::numeric_limits<double>::infinity();
    if (presses_.empty() && !limit_s) throw ProgramEnd{EndReason::ScriptDone};
    if (presses_.empty() || due_s() > deadline) {
      now_s_ = deadline;
      return false;
    }
    now_s_ = std::max(now_s_, due_s());
    return take_in();
  }
  void poll() override { take_in(); }
  void wait_outside(double) override {}
  void outside_done() override {}
  void before_retry() override {}
  void tell(const std::string&) override {}
  void frame_done() override {
    now_s_ += 1.03 / 60;
    take_in();
  }
  void tone(float, float) override {}
  double clock_s() override { return clock_start_s_ + now_s_ + 0.000123; }
  double now_s() const { return now_s_; }
  void show_input_cursor(std::optional<InputCursor>) override {}

 private:
  static constexpr double kTypingGapSeconds = 0.12;
  struct Press {
    double delay_s = 0;
    Key key;
  };
  double due_s() const { return last_press_s_ + presses_.front().delay_s; }
  // Every key whose time has come goes into the buffer.
  bool take_in() {
    bool pressed = false;
    while (!presses_.empty() &&
           (due_s() <= now_s_ || (pressed && presses_.front().delay_s < 1e-3))) {
      last_press_s_ = std::max(last_press_s_, due_s());
      keys_->press(presses_.front().key);
      presses_.pop_front();
      pressed = true;
    }
    return pressed;
  }

  double clock_start_s_;
  double now_s_ = 0;
  double last_press_s_ = 0;
  std::deque<Press> presses_;
  Keyboard* keys_ = nullptr;
};

class TextSink final : public KeyScriptSink {
 public:
  void write(const std::string& piece, bool) override { text += piece; }
  std::string text;
};

struct WindowRun {
  std::string recording;
  std::vector<std::uint8_t> pixels;
  std::string printout;
  EndReason end = EndReason::Quit;
  double window_s = 0;  // the time that passed in the window
};

// The program in the simulated window, `typed_first` typed into it, its keys recorded.
WindowRun run_in_window(std::string_view user, std::string_view typed_first = "",
                        bool real_pace = false) {
  UserAtWindow window(user);
  TextSink sink;
  KeyRecording recording(sink);
  RecordingBackend backend(window, parse_key_script(typed_first), &recording, real_pace);
  FakePrinter printer;
  Session session(backend, printer);
  WindowRun run;
  run.end = session.run();
  run.recording = sink.text;
  run.pixels = session.machine().page().pixels();
  run.printout = printer.text;
  run.window_s = window.now_s();
  return run;
}

// A whole run as a user types it: the problem, in bursts too; Enter on shown layouts sometimes
// within the one-second pause before them and sometimes long after; a layout printed; the
// optimum's animation watched for a while, other keys dropped during it; the optimum printed.
const std::string kUser =
    "{Space}{wait 0.4}{Space}{Space}{wait 2}{Space}"
    "100{Enter}60{Enter}{wait 0.0001}3{Enter}{wait 0.0001}{Enter}{Enter}3{Enter}{Enter}{Enter}"
    "500{Enter}100{Enter}{wait 0.0001}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{wait 1}{Space}"
    "{wait 3.5}{Enter}{wait 0.4}{Enter}{wait 2.2}{Backspace}{wait 1}{Space}{wait 0.5}{Enter}"
    "{wait 1}{Enter}{wait 0.3}{Enter}{wait 6}{Enter}{wait 1.5}{Enter}{wait 0.9}{Enter}"
    "{wait 4}{Enter}{wait 2}{Enter}{wait 1.1}{Enter}{wait 3}{Enter}{wait 2}{Enter}{wait 2}x"
    "{wait 2.37}{Space}{wait 1}{Backspace}{wait 0.8}{Space}{wait 1}";

TEST(Recording, AReplayOfTheRecordingGivesTheWindowsRunPixelForPixel) {
  const WindowRun window = run_in_window(kUser);
  ASSERT_NE(window.recording.find("{clock 41"), std::string::npos) << window.recording;
  ASSERT_NE(window.recording.find("{wait "), std::string::npos) << window.recording;
  ASSERT_NE(window.printout.find("TOTAL  CLOSENESS  RATING"), std::string::npos);

  FakePrinter printer;
  ReplaySession replay(window.recording, {}, 0, &printer);
  EXPECT_EQ(replay.end(), window.end);
  EXPECT_EQ(replay.page().pixels(), window.pixels) << window.recording;
  EXPECT_EQ(printer.text, window.printout);
}

TEST(Recording, TypingTheRecordingIntoTheWindowRecordsItAgainUnchanged) {
  const WindowRun first = run_in_window(kUser);
  const WindowRun typed = run_in_window("", first.recording);
  EXPECT_EQ(typed.recording, first.recording);
  EXPECT_EQ(typed.pixels, first.pixels);
  EXPECT_EQ(typed.printout, first.printout);
}

TEST(Recording, AfterTheTypedScriptTheKeyboardIsTheUsers) {
  // The script leaves the program at the plant length; the user types the rest of the field.
  const WindowRun run = run_in_window("{wait 3}5{Enter}", std::string(testing::kPastHelp) + "1");
  ReplaySession expected(std::string(testing::kPastHelp) + "15{Enter}");
  EXPECT_EQ(run.pixels, expected.page().pixels());
  EXPECT_EQ(run.recording, std::string(testing::kPastHelp) + "15{Enter}\n");
}

// A key file typed into the window: its waits and the frames of an animation pass at once, so a
// whole run stands at its optimum with no time passed in the window; at the real pace they take
// their time there (26 s of waits in the recording, 22 s of them at the rings, where each poll for
// a key takes a millisecond of the script's time as in a replay, and each frame a little more than
// its 1/60 s in the window). Either way the run is the same, and so is its recording.
TEST(Recording, ATypedScriptsWaitsPassAtOnceUnlessTheRealPaceIsAsked) {
  std::string script = std::string(testing::kPastHelp) +
                       "100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}500{Enter}"
                       "100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}{Space}{wait 5}{Enter}";
  for (int i = 0; i < 2; ++i) script += "{wait 5}{Enter}";
  script += "{wait 22}{Space}";
  // Recorded once, the script holds the clock values its layouts were seeded from.
  const std::string typed = run_in_window("", script).recording;
  const WindowRun fast = run_in_window("", typed);
  const WindowRun real = run_in_window("", typed, true);
  ReplaySession replay(typed);
  ASSERT_EQ(replay.text(1, 25, 29), "O P T I M U M     L A Y O U T");
  EXPECT_EQ(fast.pixels, replay.page().pixels());
  EXPECT_EQ(real.pixels, replay.page().pixels());
  EXPECT_EQ(fast.recording, typed);
  EXPECT_EQ(real.recording, typed);
  double waits_s = 0;
  for (const ScriptStep& step : parse_key_script(typed))
    waits_s += step.is_wait() ? step.wait_s : 0;
  ASSERT_GT(waits_s, 25.0);
  EXPECT_EQ(fast.window_s, 0.0);
  EXPECT_GT(real.window_s, 0.95 * waits_s);
  EXPECT_LT(real.window_s, 1.03 * waits_s);
}

TEST(Recording, TheFileHoldsEveryKeyAsSoonAsItIsTakenAndIsNeverAnOldOne) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kovir-record-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto text_of = [](const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  };
  {
    KeyScriptFile file((dir / "run.keys").string());
    KeyRecording recording(file);
    recording.waited(std::nullopt, Key::character('1'));
    EXPECT_EQ(text_of(dir / "run.keys"), "1");  // on disk before the file is closed
    recording.clock_read(3600.5);
    recording.waited(1.0, std::nullopt);
    recording.waited(std::nullopt, Key::character(kEnter));
    EXPECT_EQ(text_of(dir / "run.keys"), "1{clock 3600.5}{wait 1.001}{Enter}\n");
  }
  EXPECT_THROW(KeyScriptFile((dir / "run.keys").string()), RecordingError);
  EXPECT_EQ(text_of(dir / "run.keys"), "1{clock 3600.5}{wait 1.001}{Enter}\n");
  EXPECT_THROW(KeyScriptFile((dir / "no-such-folder" / "run.keys").string()), RecordingError);
  fs::remove_all(dir);
}

// A disk that fills mid-recording (a file-size limit here): the recording keeps its whole keys
// only, says once that it stopped, and still plays.
TEST(Recording, AFullDiskStopsTheRecordingAfterItsLastWholeKey) {
  namespace fs = std::filesystem;
  const fs::path path =
      fs::temp_directory_path() / ("kovir-record-full-" + std::to_string(::getpid()) + ".keys");
  fs::remove(path);
  std::vector<std::string> told;
  {
    KeyScriptFile file(path.string());
    file.on_stop([&](const std::string& message) { told.push_back(message); });
    KeyRecording recording(file);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &small);
    recording.waited(std::nullopt, Key::character('1'));
    recording.waited(std::nullopt, Key::character(kEnter));            // "1{Enter}\n": 9 bytes
    recording.waited(std::nullopt, Key::special(ExtendedKey::Left));   // 6 more: 15
    recording.waited(std::nullopt, Key::special(ExtendedKey::Right));  // would cut at 20
    recording.waited(std::nullopt, Key::character('2'));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(file.stopped());
  }
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str(), "1{Enter}\n{Left}");
  EXPECT_EQ(parse_key_script(text.str()).size(), 3U);
  ASSERT_EQ(told.size(), 1U);
  EXPECT_EQ(told[0], "the recording " + path.string() +
                         " cannot be written (File too large); it stops after its last whole key");
  fs::remove(path);
}

TEST(Recording, KeysAreWrittenAsTheScriptTypesThem) {
  const struct {
    Key key;
    const char* text;
  } cases[] = {
      {Key::character('a'), "a"},
      {Key::character(kSpace), "{Space}"},
      {Key::character('{'), "{{"},
      {Key::character(kEnter), "{Enter}"},
      {Key::character(kEsc), "{Esc}"},
      {Key::character(kBackspace), "{Backspace}"},
      {Key::character(9), "{Tab}"},
      {Key::character(0x82), "é"},
      {Key::special(ExtendedKey::PageUp), "{PageUp}"},
      {Key::special(ExtendedKey::F11), "{F11}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_script_text(c.key), c.text);
    const auto steps = parse_key_script(key_script_text(c.key));
    ASSERT_EQ(steps.size(), 1U) << c.text;
    EXPECT_EQ(steps[0].key, c.key) << c.text;
  }
}

}  // namespace
}  // namespace kovir
