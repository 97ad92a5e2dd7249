#include "platform/window/window_backend.h"

#include <X11/Xlib.h>
#include <alsa/asoundlib.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <future>

#include "platform/process/stop_signals.h"
#include "platform/window/video_start.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_shared_image.h"
#include "platform/window/window_state.h"
#include "shell/page_text.h"
#include "shell/program_end.h"

namespace kovir {

namespace {
// SDL tries ALSA for sound; on a machine without a sound card libasound would print its failures
// on stderr. Sound is optional here, so they are not shown.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

std::optional<RendererChoice> renderer_choice_named(const std::string& name) {
  if (name == "auto") return RendererChoice::Automatic;
  if (name == "accelerated") return RendererChoice::Accelerated;
  if (name == "software") return RendererChoice::Software;
  return std::nullopt;
}

WindowBackend::Sdl::Sdl(const WindowSettings& settings) {
  snd_lib_error_set_handler(quiet_alsa);
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  std::optional<DisplayCheck> display_check;
  start_video(display_check);
  // The icon (and with it the console fonts) is drawn while the window is made. Not earlier:
  // once a second thread exists, glibc locks the stream at every character read through stdio,
  // and the X input method reads the locale's compose table (512 KiB under a UTF-8 locale) a
  // character at a time as the video starts.
  std::future<std::optional<RgbImage>> icon_drawn;
  if (settings.icon)
    icon_drawn = std::async(std::launch::async | std::launch::deferred, settings.icon);
  const SDL_Point size = default_window_size();
  window.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  windowed_size = size;
  SDL_SetWindowMinimumSize(window.get(), kUnitWidth, kUnitHeight);
  if (const std::optional<RgbImage> drawn = icon_drawn.valid() ? icon_drawn.get() : std::nullopt) {
    const RgbImage& icon = *drawn;
    const SurfaceHandle surface(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgb.data()), icon.width,
                                           icon.height, 24, icon.width * 3, SDL_PIXELFORMAT_RGB24));
    if (surface) {
      SDL_SetWindowIcon(window.get(), surface.get());
    } else {
      report_sdl_failure("the window's icon");
    }
  }

  bool software =
      settings.renderer == RendererChoice::Software ||
      (settings.renderer == RendererChoice::Automatic && only_software_gl(window.get()));
  if (!software) {
    RendererHandle renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!renderer) {
      report_sdl_failure("the graphics card's renderer");
      software = true;
    } else if (settings.renderer == RendererChoice::Automatic &&
               is_software_rasteriser(gl_renderer_string(renderer.get()))) {
      software = true;  // a software rasteriser after all: the page is drawn without it
    } else {
      screen = std::make_unique<AcceleratedScreen>(window.get(), std::move(renderer));
    }
  }
  if (software) {
    // The window's own pixels, not a texture that SDL would draw with OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    screen = open_shared_image_screen(window.get());
    if (!screen) screen = std::make_unique<SoftwareScreen>(window.get());
  }
  SDL_StartTextInput();
  x_display = x_display_of(window.get());
  x_fd = x_connection_of(window.get());
  signal_fd = listen_for_stop_signals();
}

void WindowBackend::Sdl::stop_if_signalled() const {
  if (const auto signal = stop_signal_taken()) throw ProgramEnd{EndReason::Signalled, *signal};
}

// -- events

void WindowBackend::Sdl::take_window_events() {
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1) handle(event);
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) {
    handle(event);
  }
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET,
                        SDL_RENDER_DEVICE_RESET) == 1) {
    handle(event);
  }
}

bool WindowBackend::Sdl::take_events(Take how) {
  stop_if_signalled();
  SDL_PumpEvents();
  pumped_at = Clock::now();
  bool pressed = false;
  blocked = false;
  SDL_Event event;
  while (true) {
    const int peeked = SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (peeked < 0) report_sdl_failure("reading the window's events");
    if (peeked != 1) break;
    // Keys stay in SDL's queue, in order, until the buffer has room for them: none is dropped.
    const std::size_t needed = program_keys_of(event).size();
    if (needed > room()) {
      blocked = true;
      take_window_events();
      break;
    }
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) break;
    if (handle(event)) {
      pressed = true;
      if (how == Take::OneKey) break;
    }
  }
  return pressed;
}

bool WindowBackend::Sdl::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw ProgramEnd{EndReason::WindowClosed};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw ProgramEnd{EndReason::WindowClosed};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          whole_again = true;  // the window's pixels may be gone or of another size
          break;
        default:
          break;  // focus and the pointer change nothing on the screen
      }
      return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      output = {0, 0};  // the texture is made again
      whole_again = true;
      return false;
    case SDL_KEYDOWN:
      switch (platform_key_of(event.key.keysym)) {
        case PlatformKey::FullScreen:
          toggle_full_screen();
          return false;
        case PlatformKey::SavePage:
          if (save_page && page != nullptr) {
            const std::string outcome = save_page(*page);
            show_title_message(outcome);
            std::fprintf(stderr, "%s - %s\n", kTitle, outcome.c_str());
          }
          return false;
        case PlatformKey::CopyText:
          // The page's text on the clipboard, for pasting into a report.
          if (page != nullptr) SDL_SetClipboardText(page_text(*page).c_str());
          return false;
        case PlatformKey::ProgramKey:
          break;
      }
      [[fallthrough]];
    case SDL_TEXTINPUT: {
      const std::vector<Key> pressed = program_keys_of(event);
      for (const Key key : pressed) press(key);
      return !pressed.empty();
    }
    default:
      return false;
  }
}

Clock::time_point WindowBackend::Sdl::next_wake(Clock::time_point deadline) const {
  const auto now = Clock::now();
  auto wake = deadline;
  if (cursor) {
    const auto phase = (now - cursor_since) % kBlinkHalfPeriod;
    wake = std::min(wake, now + (kBlinkHalfPeriod - phase));
  }
  if (title_until) wake = std::min(wake, *title_until);
  if (const auto due = sound.close_due()) wake = std::min(wake, *due);
  if (blocked) wake = std::min(wake, now + kFullBufferRecheck);
  return wake;
}

bool WindowBackend::Sdl::events_waiting() const {
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
         (x_display != nullptr && XEventsQueued(x_display, QueuedAfterFlush) > 0);
}

void WindowBackend::Sdl::take_frame_events() {
  // What the X connection brought during the frame, read once: the screen's own notices are
  // taken out, and SDL is asked only when events are left.
  if (x_display != nullptr) XEventsQueued(x_display, QueuedAfterReading);
  screen->take_notices();
  const bool left = x_fd < 0 || Clock::now() - pumped_at >= kQuietPumpPeriod ||
                    SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
                    XEventsQueued(x_display, QueuedAlready) > 0;
  if (left) {
    take_events(Take::WhileRoom);
  } else {
    stop_if_signalled();
  }
  frame_events_at = Clock::now();
}

bool WindowBackend::Sdl::events_may_wait() const {
  return x_fd < 0 || Clock::now() - pumped_at >= kQuietPumpPeriod || events_waiting();
}

void WindowBackend::Sdl::sleep_through(Clock::time_point until) {
  while (true) {
    const auto now = Clock::now();
    if (now >= until) return;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    if (signal_fd < 0) {
      SDL_Delay(static_cast<Uint32>(ms));
      continue;
    }
    pollfd stop{signal_fd, POLLIN, 0};
    const int woken = ::poll(&stop, 1, static_cast<int>(ms));
    if (woken < 0 && errno != EINTR) report_sdl_failure("waiting for the next frame");
    if (woken > 0) return;  // a stop signal: the events' taking ends the program
  }
}

bool WindowBackend::Sdl::sleep_until(Clock::time_point until) {
  const auto now = Clock::now();
  if (until <= now) return false;
  if (blocked) {
    // SDL's queue is not empty, so waiting on it would not sleep.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(
        std::min<Clock::duration>(until - now, kFullBufferRecheck));
    SDL_Delay(static_cast<Uint32>(ms.count()));
    return true;
  }
  const auto ms = until == Clock::time_point::max()
                      ? -1LL
                      : std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  if (x_fd >= 0) {
    // Events that Xlib or SDL already hold are taken at once; otherwise the X connection and the
    // stop signals are waited on.
    if (events_waiting()) return true;
    std::array<pollfd, 2> ready{{{x_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}}};
    const int count = signal_fd >= 0 ? 2 : 1;
    const int woken =
        ::poll(ready.data(), count, static_cast<int>(std::min<long long>(ms, 1000000)));
    if (woken < 0 && errno != EINTR) report_sdl_failure("waiting for the window's events");
    return woken != 0;
  }
  // Another video driver: SDL's own wait, looking at the stop signals now and then.
  const auto capped =
      ms < 0 ? kSignalRecheck.count() : std::min<long long>(ms, kSignalRecheck.count());
  // 0 is also a timeout with nothing to tell, so only a failure SDL reports is told.
  SDL_ClearError();
  if (SDL_WaitEventTimeout(nullptr, static_cast<int>(capped)) == 0) {
    if (*SDL_GetError() != '\0') report_sdl_failure("waiting for the window's events");
    return false;
  }
  return true;
}

// ---- the Backend calls -------------------------------------------------------------------------

WindowBackend::WindowBackend(const WindowSettings& settings)
    : sdl_(std::make_unique<Sdl>(settings)) {}

WindowBackend::~WindowBackend() = default;

void WindowBackend::attach(const Page& page, Keyboard& keys) {
  sdl_->page = &page;
  sdl_->keys = &keys;
}

void WindowBackend::on_save_page(std::function<std::string(const Page&)> save) {
  sdl_->save_page = std::move(save);
}

std::string WindowBackend::renderer_name() const {
  return sdl_->screen->name();
}

bool WindowBackend::wait_for_press(std::optional<double> limit_s) {
  Sdl& s = *sdl_;
  const auto deadline =
      limit_s ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(std::max(0.0, *limit_s)))
              : Clock::time_point::max();
  while (true) {
    const bool pressed = s.take_events(Sdl::Take::OneKey);
    s.present_if_needed();
    if (pressed) return true;
    if (Clock::now() >= deadline) return false;
    s.sleep_until(s.next_wake(deadline));
  }
}

void WindowBackend::poll() {
  Sdl& s = *sdl_;
  // Right after an animation's frame took in what came during it, the X connection is not read
  // again; otherwise SDL is asked when something has come on the X connection since it was
  // last asked, a moment ago.
  const bool just_taken =
      Clock::now() - s.frame_events_at < Sdl::kJustTaken &&
      SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0;
  if (!just_taken && s.events_may_wait()) {
    s.take_events(Sdl::Take::OneKey);
  } else {
    s.stop_if_signalled();
  }
  s.restore_title_when_due();
  s.sound.close_when_due();
}

void WindowBackend::wait_outside(double limit_s) {
  Sdl& s = *sdl_;
  // At most a second: the caller looks again at what it waits for.
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(std::clamp(limit_s, 0.0, 1.0)));
  s.take_events(Sdl::Take::WhileRoom);
  s.present_if_needed();
  s.sleep_until(std::min(deadline, s.next_wake(deadline)));
  s.take_events(Sdl::Take::WhileRoom);
  s.present_if_needed();
}

void WindowBackend::frame_done() {
  Sdl& s = *sdl_;
  s.present_if_needed();
  // A steady 60 frames a second, and the first frame after a pause shown a whole period. The
  // frame's time is waited out whole and what came in meanwhile taken as it ends (keys go into
  // the buffer while it has room; the rest wait in SDL's queue): the program looks at its keys
  // between frames, and the X server's word that it has taken the frame's pixels, which comes
  // during the wait, need not end it.
  auto presented = Clock::now();
  if (s.frames.starts_again(presented)) {
    // The frame after a pause stands a whole period from when the display has it: a display
    // short of processor time may take it late, just before the next frame.
    s.screen->wait_until_taken();
    presented = Clock::now();
  }
  s.sleep_through(s.frames.frame_presented(presented));
  s.take_frame_events();
}

void WindowBackend::tone(float frequency_hz, float duration_ticks) {
  if (!(frequency_hz > 0) || !(duration_ticks > 0)) return;
  sdl_->sound.play(frequency_hz, duration_ticks);
}

double WindowBackend::clock_s() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(t)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

void WindowBackend::tell(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  sdl_->show_title_message(message);
}

void WindowBackend::show_input_cursor(std::optional<InputCursor> cursor) {
  Sdl& s = *sdl_;
  const bool moved =
      !s.cursor || !cursor || s.cursor->row != cursor->row || s.cursor->column != cursor->column;
  s.cursor = cursor;
  if (moved) s.cursor_since = Clock::now();  // a moved cursor shows at once
}

}  // namespace kovir
