#pragma once
// What the window backend keeps: SDL, the window and where its page goes, the sound, the keys
// waiting for room, what the screen shows, and what a wait sleeps on. Private to the window's
// files (window_backend.cpp: the events and the Backend calls; window_presenting.cpp: showing
// the page, full screen and the title).

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/imaging/sharp_scaling.h"
#include "platform/imaging/shown_page.h"
#include "platform/window/sound_output.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_screens.h"
#include "platform/window/window_sdl.h"
#include "shell/frame_clock.h"
#include "shell/keyboard.h"

// Xlib's display, named here without Xlib's header (its macros, None among them, would clash
// with the program's names).
typedef struct _XDisplay Display;  // NOLINT(bugprone-reserved-identifier): Xlib names it so

namespace kovir {

struct WindowBackend::Sdl {
  explicit Sdl(const WindowSettings& settings);

  // Events, taken from SDL's queue in order.
  enum class Take { OneKey, WhileRoom };
  bool take_events(Take how);
  // At the end of an animation's frame: takes what came during it.
  void take_frame_events();
  void take_window_events();
  bool handle(const SDL_Event& event);
  void press(Key key) { keys->press(key); }
  std::size_t room() const { return keys ? Keyboard::kCapacity - keys->size() : 0; }
  // Sleeps until `until` or until an event comes that can be taken; returns whether events may
  // be waiting (false: the time is up and nothing came).
  bool sleep_until(Clock::time_point until);
  // Sleeps until `until`, or until a stop signal comes, whatever the window's events.
  void sleep_through(Clock::time_point until);
  Clock::time_point next_wake(Clock::time_point deadline) const;
  // Whether SDL or Xlib hold events, or the X connection has brought some.
  bool events_waiting() const;
  // Whether SDL is to be asked for events: they are waiting, or it was last asked
  // kQuietPumpPeriod ago or more (it also brings in what comes from elsewhere than the X
  // connection, as an input method's text).
  bool events_may_wait() const;

  // Showing the page.
  void present(bool whole);
  void present_if_needed() { present(false); }
  bool cursor_lit() const;
  void toggle_full_screen();
  void show_title_message(const std::string& message);
  void stop_if_signalled() const;
  void restore_title_when_due();

  SdlLibrary library;
  WindowHandle window;
  std::unique_ptr<Screen> screen;
  SoundOutput sound;

  const Page* page = nullptr;
  Keyboard* keys = nullptr;
  bool blocked = false;         // the event at the head of SDL's queue waits for room in the buffer
  Clock::time_point pumped_at;  // when SDL last took in events
  Clock::time_point frame_events_at;  // when the end of a frame last took in what came
  static constexpr auto kJustTaken = std::chrono::milliseconds(1);

  // What the screen shows: the page with the cursor over it, in page pixels, and where.
  ShownPage shown;
  std::uint64_t shown_changes = 0;        // the page's change count when `shown` took it
  std::vector<PixelBox> drawn_in;         // where the page was drawn in since then
  std::vector<ScreenRect> changed_rects;  // the screen's parts that the last present drew
  SharpScaler::Workspace scaling;
  std::array<std::uint32_t, 16> presented_rgb{};
  SDL_Point output{0, 0};
  SDL_Point scaled_page{0, 0};  // the page size the scaler was made for
  SDL_Rect page_rect{0, 0, 0, 0};
  std::optional<SharpScaler> scaler;
  // A whole page is drawn on up to four cores: most of its cost is the first touch of the
  // window's fresh memory (7 ms of 10 for 1280 x 960), which more cores share no faster.
  int drawing_threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U));
  bool whole_again = true;

  std::optional<InputCursor> cursor;
  Clock::time_point cursor_since = Clock::now();
  FrameClock frames{kFramePeriod};
  std::optional<Clock::time_point> title_until;
  SDL_Point windowed_size{kUnitWidth, kUnitHeight};  // the window's size before full screen
  SDL_Point windowed_position{0, 0};
  bool full_screen_by_hand = false;  // covering the display where no window manager would

  std::function<std::string(const Page&)> save_page;

  // What a wait sleeps on: the X connection (SDL's own wait would send wake-up messages to the
  // window on a second connection, which can cross the window's end) and the stop signals.
  Display* x_display = nullptr;
  int x_fd = -1;
  int signal_fd = -1;
};

}  // namespace kovir
