#pragma once
// Where the scaled page goes: the window's own memory (no OpenGL at all) or a texture of SDL's
// renderer on the graphics card.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/sharp_scaling.h"
#include "platform/window/window_sdl.h"

namespace kovir {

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
  // Lets `draw` write each of `rects` (the one at `index` in page-rectangle coordinates, at
  // `out`, whose rows are `pitch_px` apart) and shows them; `whole` shows the black bars around
  // the page too. Returns false when the screen cannot be drawn on now.
  using Draw = std::function<void(std::size_t index, const ScreenRect& rect, std::uint32_t* out,
                                  int pitch_px)>;
  virtual bool show(std::span<const ScreenRect> rects, bool whole, const Draw& draw) = 0;
  // Whether the pixels of a rect that `draw` leaves alone show what they showed before (the
  // window's own memory); otherwise it writes all of them.
  virtual bool keeps_pixels() const { return true; }
  // Takes out of the events that Xlib holds what the display has told of the screen alone
  // (that it has taken the pixels shown), so that only the window's own events are left.
  virtual void take_notices() {}
  // Waits until the display has taken the pixels shown last, where it tells when (on a busy
  // machine the display may take them a while after they were shown).
  virtual void wait_until_taken() {}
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
  // A window of another pixel format is drawn through staging memory, which holds nothing shown.
  bool keeps_pixels() const override {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    return s != nullptr && direct(s);
  }
  bool show(std::span<const ScreenRect> rects, bool whole, const Draw& draw) override {
    SDL_Surface* s = surface();
    if (s == nullptr) return false;
    if (whole && !clear_bars(s)) return false;
    if (SDL_MUSTLOCK(s) && !checked(SDL_LockSurface(s), "drawing in the window")) return false;
    on_screen_.clear();
    for (std::size_t k = 0; k < rects.size(); ++k) {
      const ScreenRect& rect = rects[k];
      const SDL_Rect at{page_rect_.x + rect.x, page_rect_.y + rect.y, rect.width, rect.height};
      if (at.w <= 0 || at.h <= 0) continue;
      on_screen_.push_back(at);
      auto* origin = static_cast<std::uint8_t*>(s->pixels) +
                     static_cast<std::ptrdiff_t>(at.y) * s->pitch +
                     static_cast<std::ptrdiff_t>(at.x) * s->format->BytesPerPixel;
      if (direct(s)) {
        draw(k, rect, reinterpret_cast<std::uint32_t*>(origin), s->pitch / 4);
        continue;
      }
      // A window of another pixel format: drawn in ARGB, then converted.
      staging_.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
      draw(k, rect, staging_.data(), rect.width);
      checked(SDL_ConvertPixels(rect.width, rect.height, SDL_PIXELFORMAT_ARGB8888, staging_.data(),
                                rect.width * 4, s->format->format, origin, s->pitch),
              "converting the page's pixels");
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (whole) return checked(SDL_UpdateWindowSurface(window_), "showing the window");
    if (on_screen_.empty()) return true;
    return checked(SDL_UpdateWindowSurfaceRects(window_, on_screen_.data(),
                                                static_cast<int>(on_screen_.size())),
                   "showing the window");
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
  std::vector<SDL_Rect> on_screen_;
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
  bool keeps_pixels() const override { return false; }
  bool show(std::span<const ScreenRect> rects, bool, const Draw& draw) override {
    if (!texture_) return false;
    // Each rect on its own: the pixels of a locked area are written whole.
    for (std::size_t k = 0; k < rects.size(); ++k) {
      const ScreenRect& rect = rects[k];
      if (rect.width <= 0 || rect.height <= 0) continue;
      const SDL_Rect area{rect.x, rect.y, rect.width, rect.height};
      void* pixels = nullptr;
      int pitch = 0;
      if (!checked(SDL_LockTexture(texture_.get(), &area, &pixels, &pitch), "drawing the page")) {
        return false;
      }
      draw(k, rect, static_cast<std::uint32_t*>(pixels), pitch / 4);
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

}  // namespace kovir
