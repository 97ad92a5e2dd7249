#include "platform/window_backend.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/cp437.h"
#include "shell/program_end.h"

namespace kovir {

namespace {
constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(267);
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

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
}  // namespace

namespace {
// SDL tries ALSA for sound; on a machine without a sound card libasound would print its failures
// on stderr. Sound is optional here, so they are not shown.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

WindowBackend::WindowBackend() {
  snd_lib_error_set_handler(quiet_alsa);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  int width = 960;
  int height = 720;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    while (width > 640 && (width > desktop.w * 9 / 10 || height > desktop.h * 9 / 10)) {
      width -= 160;
      height -= 120;
    }
  }
  window_ = SDL_CreateWindow("KOVIR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    const std::string error = SDL_GetError();
    SDL_Quit();
    throw std::runtime_error("cannot open a window: " + error);
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    const std::string error = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("cannot draw in the window: " + error);
  }
  SDL_StartTextInput();
  // Sound is a pleasure, not a need: without an audio device the program runs silent.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_ != 0) {
      audio_rate_ = have.freq;
      SDL_PauseAudioDevice(audio_, 0);
    }
  }
}

WindowBackend::~WindowBackend() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowBackend::attach(const Page& page, Keyboard& keys) {
  page_ = &page;
  keys_ = &keys;
}

void WindowBackend::press(Key key) {
  keys_->press(key);
}

void WindowBackend::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) {
    SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    // Where no window manager takes part, SDL keeps the desktop's size: the window gets its own
    // size back explicitly.
    SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
  }
  force_present_ = true;
}

bool WindowBackend::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw ProgramEnd{EndReason::WindowClosed};
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramEnd{EndReason::WindowClosed};
      force_present_ = true;
      return false;
    case SDL_KEYDOWN: {
      const SDL_Keysym& sym = event.key.keysym;
      if ((sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER) && (sym.mod & KMOD_ALT) != 0) {
        toggle_full_screen();
        return false;
      }
      if (sym.sym == SDLK_F12) {
        if (save_page_ && page_ != nullptr) save_page_(*page_);
        return false;
      }
      if ((sym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0 && sym.sym < 128 &&
          sym.sym != SDLK_RETURN && sym.sym != SDLK_ESCAPE && sym.sym != SDLK_BACKSPACE) {
        return false;
      }
      if (const auto key = key_of(sym)) {
        press(*key);
        return true;
      }
      return false;
    }
    case SDL_TEXTINPUT: {
      bool pressed = false;
      for (const char c : to_cp437(event.text.text)) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 32) {
          press(Key::character(code));
          pressed = true;
        }
      }
      return pressed;
    }
    default:
      return false;
  }
}

bool WindowBackend::cursor_lit() const {
  if (!cursor_) return false;
  const auto since = Clock::now() - cursor_since_;
  return (since / kBlinkHalfPeriod) % 2 == 0;
}

void WindowBackend::present_if_needed() {
  if (page_ == nullptr) return;
  if (force_present_ || page_->revision() != presented_revision_ ||
      cursor_lit() != presented_cursor_lit_) {
    present();
  }
}

void WindowBackend::present() {
  const int w = page_->width_px();
  const int h = page_->height_px();
  if (texture_ == nullptr || texture_width_ != w || texture_height_ != h) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    texture_width_ = w;
    texture_height_ = h;
  }
  std::uint32_t colours[16];
  for (int c = 0; c < 16; ++c) colours[c] = 0xFF000000U | page_->rgb_of(c);
  argb_.resize(static_cast<std::size_t>(w) * h);
  const auto& pixels = page_->pixels();
  for (std::size_t i = 0; i < argb_.size(); ++i) argb_[i] = colours[pixels[i] & 15];
  const bool lit = cursor_lit();
  if (lit) {
    // The cursor is an underline in the last two pixel rows of its cell, over the page: the
    // cell's colour indices XORed with the text colour, so it shows on any background (on the
    // yellow panel as well as on a blue reply).
    const PageGeometry& g = page_->geometry();
    const int x0 = (cursor_->column - 1) * g.cell_width_px;
    const int y0 = (cursor_->row - 1) * g.cell_height_px;
    for (int y = y0 + g.cell_height_px - 2; y < y0 + g.cell_height_px; ++y) {
      for (int x = x0; x < x0 + g.cell_width_px; ++x) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
          const auto at = static_cast<std::size_t>(y) * w + x;
          argb_[at] = colours[(pixels[at] ^ cursor_->colour) & 15];
        }
      }
    }
  }
  if (texture_ != nullptr) {
    SDL_UpdateTexture(texture_, nullptr, argb_.data(), w * 4);
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    // The page fills the largest 4:3 rectangle in the middle of the window.
    int dest_w = std::min(out_w, out_h * 4 / 3);
    int dest_h = dest_w * 3 / 4;
    const SDL_Rect dest{(out_w - dest_w) / 2, (out_h - dest_h) / 2, dest_w, dest_h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
  }
  presented_revision_ = page_->revision();
  presented_cursor_lit_ = lit;
  force_present_ = false;
}

bool WindowBackend::wait_for_press(std::optional<double> limit_s) {
  const auto start = Clock::now();
  const auto deadline = limit_s
                            ? start + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(std::max(0.0, *limit_s)))
                            : Clock::time_point::max();
  while (true) {
    present_if_needed();
    const auto now = Clock::now();
    if (now >= deadline) return false;
    auto wake = deadline;
    if (cursor_) {
      const auto phase = (now - cursor_since_) % kBlinkHalfPeriod;
      wake = std::min(wake, now + (kBlinkHalfPeriod - phase));
    }
    const auto wait_ms =
        wake == Clock::time_point::max()
            ? -1
            : static_cast<int>(std::clamp<long long>(
                  std::chrono::ceil<std::chrono::milliseconds>(wake - now).count(), 0, 1000000));
    SDL_Event event;
    const int got = wait_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait_ms);
    if (got != 0 && handle(event)) {
      present_if_needed();
      return true;
    }
  }
}

void WindowBackend::poll() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (handle(event)) return;
  }
}

void WindowBackend::wait_outside(double limit_s) {
  present_if_needed();
  const auto ms = static_cast<int>(std::ceil(std::clamp(limit_s, 0.0, 1.0) * 1000.0));
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, ms) == 0) return;
  handle(event);
  while (SDL_PollEvent(&event) != 0) handle(event);
  present_if_needed();
}

void WindowBackend::frame_done() {
  present();
  // Keep a steady 60 frames a second while taking in events (keys go into the buffer).
  next_frame_ = std::max(next_frame_ + kFramePeriod, Clock::now() - kFramePeriod);
  while (true) {
    const auto now = Clock::now();
    if (now >= next_frame_) break;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next_frame_ - now).count();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) handle(event);
  }
}

void WindowBackend::tone(float frequency_hz, float duration_ticks) {
  if (audio_ == 0 || !(frequency_hz > 0) || !(duration_ticks > 0)) return;
  const auto samples = static_cast<std::size_t>(
      std::min(60.0, static_cast<double>(duration_ticks) / 18.2) * audio_rate_);
  std::vector<std::int16_t> wave(samples);
  const double period = audio_rate_ / static_cast<double>(frequency_hz);
  constexpr std::int16_t kLevel = 6000;
  for (std::size_t i = 0; i < samples; ++i) {
    wave[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? kLevel : -kLevel;
  }
  SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(std::int16_t)));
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

void WindowBackend::show_input_cursor(std::optional<InputCursor> cursor) {
  const bool moved =
      !cursor_ || !cursor || cursor_->row != cursor->row || cursor_->column != cursor->column;
  cursor_ = cursor;
  if (moved) cursor_since_ = Clock::now();  // a moved cursor shows at once
  force_present_ = true;
}

}  // namespace kovir
