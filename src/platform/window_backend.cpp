#include "platform/window_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/sharp_scaling.h"
#include "platform/stop_signals.h"
#include "platform/window_x11.h"
#include "shell/cp437.h"
#include "shell/page_text.h"
#include "shell/program_end.h"

namespace kovir {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(267);
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr auto kTitleMessageTime = std::chrono::seconds(4);
// While the keyboard buffer is full, the events behind it are looked at this often (for the
// close button); nothing else wakes the program then.
constexpr auto kFullBufferRecheck = std::chrono::milliseconds(10);
constexpr const char* kTitle = "KOVIR";
constexpr int kUnitWidth = 640;  // the smallest window
constexpr int kUnitHeight = 480;
// How long a display may take to answer the start of a connection.
constexpr double kDisplayAnswerSeconds = 5;
// Without the X connection to wait on (another video driver), a wait looks at the stop signals
// this often.
constexpr auto kSignalRecheck = std::chrono::milliseconds(250);

// ---- SDL objects, each held by its owner -------------------------------------------------------

template <typename T, void (*Destroy)(T*)>
struct SdlDeleter {
  void operator()(T* object) const { Destroy(object); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter<SDL_Window, SDL_DestroyWindow>>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_Renderer, SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_Texture, SDL_DestroyTexture>>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;

// SDL itself, from SDL_Init to SDL_Quit.
struct SdlLibrary {
  SdlLibrary() {
    if (SDL_Init(0) != 0)
      throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  }
  ~SdlLibrary() { SDL_Quit(); }
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
};

// A failed SDL call that the program can live with is told once on stderr, not at every frame.
void report_sdl_failure(const char* what) {
  static std::set<std::string> reported;
  if (reported.insert(what).second) std::fprintf(stderr, "kovir: %s: %s\n", what, SDL_GetError());
}
bool checked(int result, const char* what) {
  if (result == 0) return true;
  report_sdl_failure(what);
  return false;
}

// SDL tries ALSA for sound; on a machine without a sound card libasound would print its failures
// on stderr. Sound is optional here, so they are not shown.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// ---- sound
// ---------------------------------------------------------------------------------------

// The audio device, open only while tones play: an open device (and SDL's ALSA device watch)
// wakes the program all the time, so it is closed again a little after the last tone.
class SoundOutput {
 public:
  static constexpr auto kKeepOpen = std::chrono::seconds(3);
  // A device that could not be opened is tried again after this long at the earliest.
  static constexpr auto kRetryAfter = std::chrono::seconds(10);

  SoundOutput() = default;
  ~SoundOutput() { close(); }
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Queues the square wave of a tone; silent without a device.
  void play(float frequency_hz, float duration_ticks) {
    if (!open()) return;
    const auto samples = static_cast<std::size_t>(
        std::min(60.0, static_cast<double>(duration_ticks) / kClockTicksPerSecond) * rate_);
    std::vector<std::int16_t> wave(samples);
    const double period = rate_ / static_cast<double>(frequency_hz);
    constexpr std::int16_t kLevel = 6000;
    for (std::size_t i = 0; i < samples; ++i) {
      wave[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? kLevel : -kLevel;
    }
    checked(SDL_QueueAudio(device_, wave.data(),
                           static_cast<Uint32>(wave.size() * sizeof(std::int16_t))),
            "playing a tone");
    SDL_PauseAudioDevice(device_, 0);
    const auto length = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(samples) / rate_));
    playing_until_ = std::max(playing_until_, Clock::now()) + length;
  }

  // When the device is due to close (nullopt while it is closed).
  std::optional<Clock::time_point> close_due() const {
    if (device_ == 0) return std::nullopt;
    return playing_until_ + kKeepOpen;
  }
  void close_when_due() {
    if (const auto due = close_due(); due && Clock::now() >= *due) {
      if (SDL_GetQueuedAudioSize(device_) == 0) {
        close();
      } else {
        playing_until_ = Clock::now();  // the device played slower than the clock: wait on
      }
    }
  }

 private:
  bool open() {
    if (device_ != 0) return true;
    if (failed_at_ && Clock::now() - *failed_at_ < kRetryAfter) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = 44100;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      SDL_AudioSpec have{};
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device_ != 0) {
        rate_ = have.freq;
        failed_at_.reset();
        return true;
      }
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    failed_at_ = Clock::now();
    return false;
  }
  void close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
  }

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 44100;
  Clock::time_point playing_until_ = Clock::now();
  std::optional<Clock::time_point> failed_at_;
};

// ---- opening the window ------------------------------------------------------------------------

// Video drivers that show nothing to anyone: taken only when SDL_VIDEODRIVER names them.
bool shows_nothing(const std::string& driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Makes `folder` and the folders above it that are missing, each for the user alone.
bool make_private_folder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return false;
  }
  // Xlib takes a cache folder only if no one else may write in it.
  return (st.st_mode & 022) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Xlib's input method reads the locale's whole compose table at every start (512 KiB under a
// UTF-8 locale: 10 to 15 ms of the start-up). Given a cache folder of the user's own, Xlib keeps
// a compiled copy there, checked against the table it was made from, and reads that in half a
// millisecond instead. Unless the user names a folder (XCOMPOSECACHE), the program's own cache
// folder serves. Xlib keeps no such copy for root; where no folder can be made, nothing changes.
void use_compose_cache() {
  const char* named = std::getenv("XCOMPOSECACHE");
  if ((named != nullptr && *named != '\0') || ::geteuid() == 0) return;
  std::string folder;
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (cache_home != nullptr && cache_home[0] == '/') {
    folder = cache_home;
  } else if (home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.cache";
  } else {
    return;
  }
  // Where the system keeps compiled tables, or the user has Xlib's own folder, Xlib already
  // caches (and a folder named here would hide the system's).
  if (is_folder("/var/cache/libx11/compose") ||
      (home != nullptr && home[0] == '/' && is_folder(std::string(home) + "/.compose-cache"))) {
    return;
  }
  folder += "/kovir/compose";
  // Set while the program has one thread: the video starts right after.
  if (make_private_folder(folder)) ::setenv("XCOMPOSECACHE", folder.c_str(), 1);
}

// Starts SDL's video on the first real display that answers. `check` keeps the connection of the
// display's check open until the window is made.
void start_video(std::optional<DisplayCheck>& check) {
  use_compose_cache();
  // SIGINT and SIGTERM are the program's own (SDL would turn them into a close of the window).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  install_x_error_handler();
  const char* driver_asked = std::getenv("SDL_VIDEODRIVER");
  const char* display_named = std::getenv("DISPLAY");
  if (display_named != nullptr && *display_named != '\0' &&
      (driver_asked == nullptr || *driver_asked == '\0' || std::string(driver_asked) == "x11")) {
    // Xlib would wait for ever on a server that takes the connection and never answers.
    check.emplace(display_named, kDisplayAnswerSeconds);
    if (check->silence()) throw std::runtime_error(*check->silence());
  }
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked != nullptr && *asked != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    }
    return;
  }
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const bool no_display_set = (x_display == nullptr || *x_display == '\0') &&
                              (wayland_display == nullptr || *wayland_display == '\0');
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string driver = SDL_GetVideoDriver(i);
    if (shows_nothing(driver)) continue;
    // Wayland without its runtime folder cannot connect, and its library would only complain.
    if (driver == "wayland" && std::getenv("XDG_RUNTIME_DIR") == nullptr) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
  }
  if (no_display_set)
    throw std::runtime_error("cannot open a window: no display is set (DISPLAY is empty)");
  throw std::runtime_error(std::string("cannot open a window: no display answers at ") +
                           (x_display != nullptr && *x_display != '\0'
                                ? std::string("DISPLAY=") + x_display
                                : std::string("WAYLAND_DISPLAY=") + wayland_display));
}

SDL_Point default_window_size() {
  SDL_Rect usable{0, 0, kUnitWidth, kUnitHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) report_sdl_failure("the desktop's size");
  const WindowSize size = opening_size(usable.w, usable.h);
  return {size.width, size.height};
}

// The X connection's descriptor, to wait on; -1 on another video driver.
int x_connection_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

Display* x_display_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

// Whether OpenGL here is only a software rasteriser. On X, drawing on the graphics card needs
// direct rendering (DRI3 or DRI2) from the server; Xvfb, VNC servers and forwarded displays have
// neither, and their OpenGL costs far more than drawing the page ourselves.
bool only_software_gl(SDL_Window* window) {
  if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
      forced && *forced && *forced != '0') {
    return true;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  int opcode = 0;
  int event = 0;
  int error = 0;
  Display* display = info.info.x11.display;
  return XQueryExtension(display, "DRI3", &opcode, &event, &error) == False &&
         XQueryExtension(display, "DRI2", &opcode, &event, &error) == False;
}

// Whether a window manager looks after the windows of this display (on X, one that follows the
// desktop conventions announces itself on the root window). Without one, nobody carries out
// SDL's full-screen request.
bool has_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && count == 1;
}

// The name of the OpenGL renderer that an OpenGL SDL renderer draws with ("" for other kinds).
std::string gl_renderer_string(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return {};
  if (std::strncmp(info.name, "opengl", 6) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return {};
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string(kGlRenderer);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

bool is_software_rasteriser(const std::string& gl_renderer) {
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (gl_renderer.find(word) != std::string::npos) return true;
  }
  return false;
}

// ---- keys
// ----------------------------------------------------------------------------------------

std::optional<Key> key_of(const SDL_Keysym& sym) {
  switch (sym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::character(kEnter);
    case SDLK_ESCAPE:
      return Key::character(kEsc);
    case SDLK_BACKSPACE:
      return Key::character(kBackspace);
    case SDLK_TAB:
      return Key::character(9);
    case SDLK_UP:
      return Key::special(ExtendedKey::Up);
    case SDLK_DOWN:
      return Key::special(ExtendedKey::Down);
    case SDLK_LEFT:
      return Key::special(ExtendedKey::Left);
    case SDLK_RIGHT:
      return Key::special(ExtendedKey::Right);
    case SDLK_HOME:
      return Key::special(ExtendedKey::Home);
    case SDLK_END:
      return Key::special(ExtendedKey::End);
    case SDLK_INSERT:
      return Key::special(ExtendedKey::Insert);
    case SDLK_DELETE:
      return Key::special(ExtendedKey::Delete);
    case SDLK_PAGEUP:
      return Key::special(ExtendedKey::PageUp);
    case SDLK_PAGEDOWN:
      return Key::special(ExtendedKey::PageDown);
    default:
      break;
  }
  if (sym.sym >= SDLK_F1 && sym.sym <= SDLK_F11) {
    return Key::special(
        static_cast<ExtendedKey>(static_cast<int>(ExtendedKey::F1) + (sym.sym - SDLK_F1)));
  }
  return std::nullopt;
}

enum class PlatformKey { ProgramKey, FullScreen, SavePage, CopyText };

PlatformKey platform_key_of(const SDL_Keysym& sym) {
  if ((sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER) && (sym.mod & KMOD_ALT) != 0) {
    return PlatformKey::FullScreen;
  }
  if (sym.sym == SDLK_F12) return PlatformKey::SavePage;
  if (sym.sym == SDLK_c && (sym.mod & KMOD_CTRL) != 0 && (sym.mod & (KMOD_ALT | KMOD_GUI)) == 0) {
    return PlatformKey::CopyText;
  }
  return PlatformKey::ProgramKey;
}

// The program's keys that one event carries, in order.
std::vector<Key> program_keys_of(const SDL_Event& event) {
  std::vector<Key> keys;
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& sym = event.key.keysym;
    if (platform_key_of(sym) != PlatformKey::ProgramKey) return keys;
    // Control and Alt with a letter are the desktop's, not the program's.
    if ((sym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0 && sym.sym < 128 &&
        sym.sym != SDLK_RETURN && sym.sym != SDLK_ESCAPE && sym.sym != SDLK_BACKSPACE) {
      return keys;
    }
    if (const auto key = key_of(sym)) keys.push_back(*key);
  } else if (event.type == SDL_TEXTINPUT) {
    for (const char c : to_cp437(event.text.text)) {
      const auto code = static_cast<unsigned char>(c);
      if (code >= 32) keys.push_back(Key::character(code));
    }
  }
  return keys;
}

// ---- where the scaled page goes
// --------------------------------------------------------------------

// The screen: a place to write scaled page pixels into and show them.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual std::string name() const = 0;
  // The drawable size of the window, in pixels.
  virtual SDL_Point output_size() = 0;
  // The page goes into `page_rect` of the output from now on; all of it is drawn again.
  virtual void place_page(const SDL_Rect& page_rect) = 0;
  // The 32-bit value that shows colour 0xRRGGBB.
  virtual std::uint32_t pixel_value(std::uint32_t rgb) const = 0;
  // Lets `draw` write `rect` (in page-rectangle coordinates) and shows it; `whole` shows the
  // black bars around the page too. Returns false when the screen cannot be drawn on now.
  using Draw = std::function<void(std::uint32_t* out, int pitch_px)>;
  virtual bool show(const ScreenRect& rect, bool whole, const Draw& draw) = 0;
};

// Drawing straight into the window's own memory (shared with the X server): no OpenGL at all.
class SoftwareScreen final : public Screen {
 public:
  explicit SoftwareScreen(SDL_Window* window) : window_(window) {
    if (surface() == nullptr)
      throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
  }
  std::string name() const override { return "software"; }
  SDL_Point output_size() override {
    SDL_Point size{0, 0};
    SDL_GetWindowSizeInPixels(window_, &size.x, &size.y);
    return size;
  }
  void place_page(const SDL_Rect& page_rect) override { page_rect_ = page_rect; }
  std::uint32_t pixel_value(std::uint32_t rgb) const override {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    const SDL_PixelFormat* format = s != nullptr && direct(s) ? s->format : argb_.get();
    return SDL_MapRGB(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                      static_cast<Uint8>(rgb));
  }
  bool show(const ScreenRect& rect, bool whole, const Draw& draw) override {
    SDL_Surface* s = surface();
    if (s == nullptr) return false;
    if (whole && !clear_bars(s)) return false;
    const SDL_Rect on_screen{page_rect_.x + rect.x, page_rect_.y + rect.y, rect.width, rect.height};
    if (SDL_MUSTLOCK(s) && !checked(SDL_LockSurface(s), "drawing in the window")) return false;
    if (direct(s)) {
      auto* origin = static_cast<std::uint8_t*>(s->pixels) +
                     static_cast<std::ptrdiff_t>(on_screen.y) * s->pitch +
                     static_cast<std::ptrdiff_t>(on_screen.x) * 4;
      draw(reinterpret_cast<std::uint32_t*>(origin), s->pitch / 4);
    } else {
      // A window of another pixel format: drawn in ARGB, then converted.
      staging_.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
      draw(staging_.data(), rect.width);
      auto* origin = static_cast<std::uint8_t*>(s->pixels) +
                     static_cast<std::ptrdiff_t>(on_screen.y) * s->pitch +
                     static_cast<std::ptrdiff_t>(on_screen.x) * s->format->BytesPerPixel;
      checked(SDL_ConvertPixels(rect.width, rect.height, SDL_PIXELFORMAT_ARGB8888, staging_.data(),
                                rect.width * 4, s->format->format, origin, s->pitch),
              "converting the page's pixels");
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (whole) return checked(SDL_UpdateWindowSurface(window_), "showing the window");
    return checked(SDL_UpdateWindowSurfaceRects(window_, &on_screen, 1), "showing the window");
  }

 private:
  // Pixels of 4 bytes with 8 bits a channel can be written as they are.
  static bool direct(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
  }
  // Black bars beside or above and below the page, where the window is not 4:3.
  bool clear_bars(SDL_Surface* s) const {
    const int right = page_rect_.x + page_rect_.w;
    const int bottom = page_rect_.y + page_rect_.h;
    const std::array<SDL_Rect, 4> bars{{{0, 0, s->w, page_rect_.y},
                                        {0, bottom, s->w, s->h - bottom},
                                        {0, page_rect_.y, page_rect_.x, page_rect_.h},
                                        {right, page_rect_.y, s->w - right, page_rect_.h}}};
    const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0 && !checked(SDL_FillRect(s, &bar, black), "clearing the window")) {
        return false;
      }
    }
    return true;
  }
  SDL_Surface* surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);  // made again by SDL when the size changed
    if (s == nullptr) report_sdl_failure("the window's surface");
    return s;
  }

  SDL_Window* window_;
  SDL_Rect page_rect_{0, 0, 0, 0};
  std::vector<std::uint32_t> staging_;
  std::unique_ptr<SDL_PixelFormat, SdlDeleter<SDL_PixelFormat, SDL_FreeFormat>> argb_{
      SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888)};
};

// Drawing through SDL's renderer on the graphics card: the page rectangle is a streaming texture
// of the screen's size, updated where the page changed and drawn 1:1.
class AcceleratedScreen final : public Screen {
 public:
  AcceleratedScreen(SDL_Window* window, RendererHandle renderer)
      : window_(window), renderer_(std::move(renderer)) {
    SDL_RendererInfo info;
    name_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 ? info.name : "accelerated";
  }
  std::string name() const override { return name_; }
  SDL_Point output_size() override {
    SDL_Point size{0, 0};
    if (SDL_GetRendererOutputSize(renderer_.get(), &size.x, &size.y) != 0) {
      report_sdl_failure("the window's size");
      SDL_GetWindowSizeInPixels(window_, &size.x, &size.y);
    }
    return size;
  }
  void place_page(const SDL_Rect& page_rect) override {
    page_rect_ = page_rect;
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, std::max(1, page_rect.w),
                                     std::max(1, page_rect.h)));
    if (!texture_) report_sdl_failure("the page's texture");
  }
  std::uint32_t pixel_value(std::uint32_t rgb) const override { return 0xFF000000U | rgb; }
  bool show(const ScreenRect& rect, bool, const Draw& draw) override {
    if (!texture_) return false;
    if (rect.width > 0 && rect.height > 0) {
      const SDL_Rect area{rect.x, rect.y, rect.width, rect.height};
      void* pixels = nullptr;
      int pitch = 0;
      if (!checked(SDL_LockTexture(texture_.get(), &area, &pixels, &pitch), "drawing the page")) {
        return false;
      }
      draw(static_cast<std::uint32_t*>(pixels), pitch / 4);
      SDL_UnlockTexture(texture_.get());
    }
    // What the renderer showed before is gone after a present: all of it is drawn again.
    checked(SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255), "clearing the window");
    checked(SDL_RenderClear(renderer_.get()), "clearing the window");
    if (!checked(SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &page_rect_),
                 "showing the page")) {
      return false;
    }
    SDL_RenderPresent(renderer_.get());
    return true;
  }

 private:
  SDL_Window* window_;
  RendererHandle renderer_;
  TextureHandle texture_;
  SDL_Rect page_rect_{0, 0, 0, 0};
  std::string name_;
};

}  // namespace

std::optional<RendererChoice> renderer_choice_named(const std::string& name) {
  if (name == "auto") return RendererChoice::Automatic;
  if (name == "accelerated") return RendererChoice::Accelerated;
  if (name == "software") return RendererChoice::Software;
  return std::nullopt;
}

// ---- the backend
// ---------------------------------------------------------------------------------

struct WindowBackend::Sdl {
  explicit Sdl(const WindowSettings& settings);

  // Events, taken from SDL's queue in order.
  enum class Take { OneKey, WhileRoom };
  bool take_events(Take how);
  void take_window_events();
  bool handle(const SDL_Event& event);
  void press(Key key) { keys->press(key); }
  std::size_t room() const { return keys ? Keyboard::kCapacity - keys->size() : 0; }
  // Sleeps until `until` or until an event comes that can be taken.
  void sleep_until(Clock::time_point until);
  Clock::time_point next_wake(Clock::time_point deadline) const;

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
  bool blocked = false;  // the event at the head of SDL's queue waits for room in the buffer

  // What the screen shows: the page with the cursor over it, in page pixels, and where.
  std::vector<std::uint8_t> shown;
  std::vector<std::uint8_t> presented;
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
  Clock::time_point next_frame = Clock::now();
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
    screen = std::make_unique<SoftwareScreen>(window.get());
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

void WindowBackend::Sdl::sleep_until(Clock::time_point until) {
  const auto now = Clock::now();
  if (until <= now) return;
  if (blocked) {
    // SDL's queue is not empty, so waiting on it would not sleep.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(
        std::min<Clock::duration>(until - now, kFullBufferRecheck));
    SDL_Delay(static_cast<Uint32>(ms.count()));
    return;
  }
  const auto ms = until == Clock::time_point::max()
                      ? -1LL
                      : std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  if (x_fd >= 0) {
    // Events that Xlib or SDL already hold are taken at once; otherwise the X connection and the
    // stop signals are waited on.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
        XEventsQueued(x_display, QueuedAfterFlush) > 0) {
      return;
    }
    std::array<pollfd, 2> ready{{{x_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}}};
    const int count = signal_fd >= 0 ? 2 : 1;
    if (::poll(ready.data(), count, static_cast<int>(std::min<long long>(ms, 1000000))) < 0 &&
        errno != EINTR) {
      report_sdl_failure("waiting for the window's events");
    }
    return;
  }
  // Another video driver: SDL's own wait, looking at the stop signals now and then.
  const auto capped =
      ms < 0 ? kSignalRecheck.count() : std::min<long long>(ms, kSignalRecheck.count());
  // 0 is also a timeout with nothing to tell, so only a failure SDL reports is told.
  SDL_ClearError();
  if (SDL_WaitEventTimeout(nullptr, static_cast<int>(capped)) == 0 && *SDL_GetError() != '\0') {
    report_sdl_failure("waiting for the window's events");
  }
}

// -- the screen

bool WindowBackend::Sdl::cursor_lit() const {
  if (!cursor) return false;
  return ((Clock::now() - cursor_since) / kBlinkHalfPeriod) % 2 == 0;
}

void WindowBackend::Sdl::present(bool whole) {
  if (page == nullptr) return;
  restore_title_when_due();
  sound.close_when_due();
  const int w = page->width_px();
  const int h = page->height_px();
  const SDL_Point size = screen->output_size();
  const bool resized = size.x != output.x || size.y != output.y || !scaler || w != scaled_page.x ||
                       h != scaled_page.y;
  if (resized) {
    output = size;
    // The page fills the largest 4:3 rectangle in the middle of the window.
    const int dest_w = std::max(1, std::min(size.x, size.y * 4 / 3));
    const int dest_h = std::max(1, dest_w * 3 / 4);
    page_rect = {(size.x - dest_w) / 2, (size.y - dest_h) / 2, dest_w, dest_h};
    screen->place_page(page_rect);
    scaler.emplace(w, h, dest_w, dest_h);
    scaled_page = {w, h};
    whole = true;
  }
  whole = whole || whole_again;
  // The page as shown: the cursor is an underline in the last two pixel rows of its cell, over
  // the page: the cell's colour indices XORed with the text colour, so it shows on any
  // background (on the yellow panel as well as on a blue reply).
  shown = page->pixels();
  if (cursor_lit()) {
    const PageGeometry& g = page->geometry();
    const int x0 = (cursor->column - 1) * g.cell_width_px;
    const int y0 = (cursor->row - 1) * g.cell_height_px;
    for (int y = std::max(0, y0 + g.cell_height_px - 2); y < std::min(h, y0 + g.cell_height_px);
         ++y) {
      for (int x = std::max(0, x0); x < std::min(w, x0 + g.cell_width_px); ++x) {
        auto& pixel = shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                            static_cast<std::size_t>(x)];
        pixel = static_cast<std::uint8_t>((pixel ^ cursor->colour) & 15);
      }
    }
  }
  std::array<std::uint32_t, 16> rgb{};
  for (int c = 0; c < 16; ++c) rgb[static_cast<std::size_t>(c)] = page->rgb_of(c);
  if (rgb != presented_rgb) whole = true;
  // Only the rows and columns that changed since the last present are drawn and shown.
  int x0 = 0;
  int y0 = 0;
  int x1 = w - 1;
  int y1 = h - 1;
  if (!whole) {
    x0 = w;
    y0 = h;
    x1 = -1;
    y1 = -1;
    for (int y = 0; y < h; ++y) {
      const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      const std::uint8_t* now = shown.data() + row;
      const std::uint8_t* before = presented.data() + row;
      if (std::memcmp(now, before, static_cast<std::size_t>(w)) == 0) continue;
      int left = 0;
      while (now[left] == before[left]) ++left;
      int right = w - 1;
      while (now[right] == before[right]) --right;
      x0 = std::min(x0, left);
      x1 = std::max(x1, right);
      y0 = std::min(y0, y);
      y1 = y;
    }
    if (y1 < 0) return;  // nothing changed
  }
  std::array<std::uint32_t, 16> values{};
  for (std::size_t c = 0; c < 16; ++c) values[c] = screen->pixel_value(rgb[c]);
  const ScreenRect rect = scaler->screen_rect_of(x0, y0, x1, y1);
  const bool shown_ok = screen->show(rect, whole, [&](std::uint32_t* out, int pitch_px) {
    scaler->scale(shown.data(), values, rect, out, pitch_px, drawing_threads);
  });
  if (!shown_ok) return;  // tried again at the next present
  presented.swap(shown);
  presented_rgb = rgb;
  whole_again = false;
}

void WindowBackend::Sdl::toggle_full_screen() {
  SDL_Window* w = window.get();
  const bool full =
      full_screen_by_hand || (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) {
    SDL_GetWindowSize(w, &windowed_size.x, &windowed_size.y);
    SDL_GetWindowPosition(w, &windowed_position.x, &windowed_position.y);
    if (has_window_manager(w)) {
      checked(SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP), "going full screen");
    } else {
      // Nobody would carry out a full-screen request: the window covers the display itself.
      SDL_Rect display{0, 0, 0, 0};
      if (!checked(SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w)), &display),
                   "the display's size")) {
        return;
      }
      SDL_SetWindowBordered(w, SDL_FALSE);
      SDL_SetWindowPosition(w, display.x, display.y);
      SDL_SetWindowSize(w, display.w, display.h);
      SDL_RaiseWindow(w);
      full_screen_by_hand = true;
    }
  } else if (full_screen_by_hand) {
    SDL_SetWindowBordered(w, SDL_TRUE);
    SDL_SetWindowSize(w, windowed_size.x, windowed_size.y);
    SDL_SetWindowPosition(w, windowed_position.x, windowed_position.y);
    full_screen_by_hand = false;
  } else {
    checked(SDL_SetWindowFullscreen(w, 0), "leaving full screen");
    // Where the window manager keeps the desktop's size, the window gets its own size back.
    SDL_SetWindowSize(w, windowed_size.x, windowed_size.y);
  }
  output = {0, 0};  // measured again at the next present
  whole_again = true;
}

void WindowBackend::Sdl::show_title_message(const std::string& message) {
  const std::string title = std::string(kTitle) + " - " + message;
  SDL_SetWindowTitle(window.get(), title.c_str());
  title_until = Clock::now() + kTitleMessageTime;
}

void WindowBackend::Sdl::restore_title_when_due() {
  if (title_until && Clock::now() >= *title_until) {
    SDL_SetWindowTitle(window.get(), kTitle);
    title_until.reset();
  }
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
  sdl_->take_events(Sdl::Take::OneKey);
  sdl_->restore_title_when_due();
  sdl_->sound.close_when_due();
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
  // Keep a steady 60 frames a second while taking in events (keys go into the buffer while it
  // has room; the rest wait in SDL's queue).
  s.next_frame = std::max(s.next_frame + kFramePeriod, Clock::now() - kFramePeriod);
  while (true) {
    s.take_events(Sdl::Take::WhileRoom);
    if (Clock::now() >= s.next_frame) break;
    s.sleep_until(std::min(s.next_frame, s.next_wake(s.next_frame)));
  }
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
