#pragma once
// The window: the page shown at 4:3 with sharp pixels in a resizable window, Alt+Enter for full
// screen, the close button ends the program from any wait, tones as a square wave. Platform keys
// (Alt+Enter, F12, Ctrl+C for the page's text on the clipboard) are handled here and never reach
// the program. SDL stays inside the .cpp.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/png_file.h"
#include "shell/backend.h"
#include "shell/page.h"

namespace kovir {

// How the page reaches the screen. Automatic takes the graphics card's renderer where there is
// one, and the software path where the only OpenGL is a software rasteriser (an X server with
// no direct rendering, as Xvfb, a VNC server or a forwarded display).
enum class RendererChoice { Automatic, Accelerated, Software };

// "auto", "accelerated" or "software"; nullopt for anything else.
std::optional<RendererChoice> renderer_choice_named(const std::string& name);

struct WindowSettings {
  RendererChoice renderer = RendererChoice::Automatic;
  // The window's icon, square, shown by the desktop. Drawn on a thread of its own while the
  // window is made.
  std::function<std::optional<RgbImage>()> icon;
};

class WindowBackend final : public Backend {
 public:
  // Opens the window on a real display (another SDL video driver only when SDL_VIDEODRIVER names
  // it). Throws std::runtime_error, telling why, when no window can be had.
  explicit WindowBackend(const WindowSettings& settings);
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  void attach(const Page& page, Keyboard& keys) override;
  bool wait_for_press(std::optional<double> limit_s) override;
  void poll() override;
  void wait_outside(double limit_s) override;
  // The user sees the error and can mend the printer or close the window: nothing to do.
  void outside_done() override {}
  void before_retry() override {}
  void frame_done() override;
  void tone(float frequency_hz, float duration_ticks) override;
  double clock_s() override;
  void show_input_cursor(std::optional<InputCursor> cursor) override;
  // On stderr after the program's name, and in the window's title for a few seconds.
  void tell(const std::string& message) override;

  // F12: what to do with the page (set by the front door). It returns the line that tells the
  // user the outcome; the window shows it in its title for a few seconds and on stderr.
  void on_save_page(std::function<std::string(const Page&)> save);
  // "software" or the name of SDL's renderer ("opengl", "opengles2", …) that draws the window.
  std::string renderer_name() const;

 private:
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
};

}  // namespace kovir
