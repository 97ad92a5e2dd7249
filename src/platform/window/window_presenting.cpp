// The window backend showing the page (scaled sharp, with the blinking cursor over it, drawing
// only what changed), going full screen and back, and its title messages.
#include <cstring>

#include "platform/imaging/page_changes.h"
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
  std::array<std::uint32_t, 16> rgb{};
  for (int c = 0; c < 16; ++c) rgb[static_cast<std::size_t>(c)] = page->rgb_of(c);
  if (rgb != presented_rgb) whole = true;
  if (whole) shown.forget();
  // The page as shown, with the cursor's underline over it.
  std::optional<XorMark> underline;
  if (cursor_lit()) underline = cursor_underline(page->geometry(), *cursor);
  // Only the boxes of pixels that changed since the last present are drawn and shown, looked
  // for where the page was drawn in since then.
  drawn_in_since(*page, shown_changes, drawn_in);
  const std::vector<PixelBox>& changed = shown.take(page->pixels(), w, h, underline, drawn_in);
  shown_changes = page->change_count();
  if (changed.empty()) return;
  changed_rects.clear();
  for (const PixelBox& box : changed)
    changed_rects.push_back(scaler->screen_rect_of(box.x1, box.y1, box.x2, box.y2));
  std::array<std::uint32_t, 16> values{};
  for (std::size_t c = 0; c < 16; ++c) values[c] = screen->pixel_value(rgb[c]);
  // Where the screen keeps what it showed, only the pixels that the changed page pixels take
  // part in are drawn again; elsewhere all of each rect.
  const bool only_changes = !whole && screen->keeps_pixels();
  const auto draw = [&](std::size_t k, const ScreenRect& rect, std::uint32_t* out, int pitch) {
    if (!only_changes) {
      scaler->scale(shown.pixels(), values, rect, out, pitch, scaling, drawing_threads);
      return;
    }
    // `out` is the rect's first pixel: the page's first one is up and left of it.
    std::uint32_t* page_origin = out - static_cast<std::ptrdiff_t>(rect.y) * pitch - rect.x;
    scaler->scale_runs(shown.pixels(), values, shown.runs_of(k), page_origin, pitch, scaling);
  };
  const bool shown_ok = screen->show(changed_rects, whole, draw);
  if (!shown_ok) {
    whole_again = true;  // tried again at the next present
    return;
  }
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
