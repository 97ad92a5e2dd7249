#pragma once
// The window: the page shown at 4:3 with crisp pixels in a resizable window, Alt+Enter for full
// screen, the close button ends the program from any wait, tones as a square wave. Platform keys
// (Alt+Enter, F12) are handled here and never reach the program.

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "shell/backend.h"
#include "shell/page.h"

namespace kovir {

class WindowBackend final : public Backend {
 public:
  // Opens the window. Throws std::runtime_error when no window can be had.
  WindowBackend();
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  void attach(const Page& page, Keyboard& keys) override;
  bool wait_for_press(std::optional<double> limit_s) override;
  void poll() override;
  void wait_outside(double limit_s) override;
  void frame_done() override;
  void tone(float frequency_hz, float duration_ticks) override;
  double clock_s() override;
  void show_input_cursor(std::optional<InputCursor> cursor) override;

  // F12: what to do with the page (set by the front door).
  void on_save_page(std::function<void(const Page&)> save) { save_page_ = std::move(save); }
  bool has_sound() const { return audio_ != 0; }

 private:
  using Clock = std::chrono::steady_clock;
  // Handles one event; returns true when it pressed a key into the buffer.
  bool handle(const SDL_Event& event);
  void present_if_needed();
  void present();
  bool cursor_lit() const;
  void press(Key key);
  void toggle_full_screen();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  int windowed_width_ = 960;  // the window's size before it went full screen
  int windowed_height_ = 720;
  SDL_AudioDeviceID audio_ = 0;
  int audio_rate_ = 44100;
  const Page* page_ = nullptr;
  Keyboard* keys_ = nullptr;
  std::uint64_t presented_revision_ = 0;
  bool force_present_ = true;
  bool presented_cursor_lit_ = false;
  std::optional<InputCursor> cursor_;
  Clock::time_point cursor_since_ = Clock::now();
  Clock::time_point next_frame_ = Clock::now();
  std::function<void(const Page&)> save_page_;
  std::vector<std::uint32_t> argb_;
};

}  // namespace kovir
