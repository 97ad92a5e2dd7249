// The window backend showing the page (scaled sharp, with the blinking cursor over it, drawing
// only what changed), going full screen and back, and its title messages.
#include <cstring>

#include "platform/window/video_start.h"
#include "platform/window/window_state.h"

namespace kovir {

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

}  // namespace kovir
