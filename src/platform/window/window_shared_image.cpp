#include "platform/window/window_shared_image.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

namespace kovir {

namespace {
// The attaching of a segment is the one request whose refusal (a server that cannot reach this
// machine's memory) the screen expects: it is caught while the segment is attached, and every
// other error goes on to the handler that was there.
bool attach_refused = false;
XErrorHandler handler_before_attach = nullptr;
int on_attach_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadAccess) {
    attach_refused = true;
    return 0;
  }
  return handler_before_attach != nullptr ? handler_before_attach(display, error) : 0;
}

// The place of an 8-bit channel in a 32-bit pixel, from its mask; -1 when it is not one byte.
int byte_shift_of(unsigned long mask) {
  if (std::popcount(mask) != 8) return -1;
  const int shift = std::countr_zero(mask);
  return shift % 8 == 0 && shift <= 24 ? shift : -1;
}

constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

class SharedImageScreen final : public Screen {
 public:
  SharedImageScreen(SDL_Window* window, Display* display, Window x_window,
                    const XWindowAttributes& attributes, std::array<int, 3> shifts)
      : window_(window),
        display_(display),
        x_window_(x_window),
        visual_(attributes.visual),
        depth_(attributes.depth),
        shifts_(shifts),
        gc_(XCreateGC(display, x_window, 0, nullptr)),
        taken_event_(XShmGetEventBase(display) + ShmCompletion) {
    // On a visual of 32 bits the bits beside the colours are its alpha: opaque.
    if (depth_ == 32) {
      filler_ =
          ~static_cast<std::uint32_t>(visual_->red_mask | visual_->green_mask | visual_->blue_mask);
    }
  }
  ~SharedImageScreen() override {
    release();
    XFreeGC(display_, gc_);
  }
  SharedImageScreen(const SharedImageScreen&) = delete;
  SharedImageScreen& operator=(const SharedImageScreen&) = delete;

  // Makes the image for the window's size; false when the server cannot share it.
  bool fit();

  std::string name() const override { return "software"; }
  SDL_Point output_size() override {
    if (fallback_) return fallback_->output_size();
    SDL_Point size{0, 0};
    SDL_GetWindowSizeInPixels(window_, &size.x, &size.y);
    return size;
  }
  void place_page(const SDL_Rect& page_rect) override {
    page_rect_ = page_rect;
    if (fallback_) fallback_->place_page(page_rect);
  }
  std::uint32_t pixel_value(std::uint32_t rgb) const override {
    if (fallback_) return fallback_->pixel_value(rgb);
    const auto channel = [rgb](int from, int to) { return ((rgb >> from) & 0xFFU) << to; };
    return filler_ | channel(16, shifts_[0]) | channel(8, shifts_[1]) | channel(0, shifts_[2]);
  }
  bool show(std::span<const ScreenRect> rects, bool whole, const Draw& draw) override;
  bool keeps_pixels() const override { return !fallback_ || fallback_->keeps_pixels(); }
  void wait_until_taken() override {
    if (!fallback_) wait_for_last_put();
  }
  void take_notices() override {
    if (fallback_) return;
    // From the head of what Xlib holds, without reading the connection: any other event stops
    // it, and SDL, taking that one, drops the notices behind it.
    XEvent head;
    while (XEventsQueued(display_, QueuedAlready) > 0) {
      XPeekEvent(display_, &head);
      if (head.type != taken_event_) return;
      XNextEvent(display_, &head);
    }
  }

 private:
  void release();
  void wait_for_last_put();
  void put(int x, int y, int width, int height, bool tell_when_taken);
  void clear_bars();

  SDL_Window* window_;
  Display* display_;
  Window x_window_;
  Visual* visual_;
  int depth_;
  std::array<int, 3> shifts_;  // of red, green and blue
  std::uint32_t filler_ = 0;
  GC gc_;
  int taken_event_;  // the event type by which the server tells that it has taken the pixels
  SDL_Rect page_rect_{0, 0, 0, 0};
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  unsigned long last_put_ = 0;  // the request that the server tells of when it has taken it
  // SDL's window surface, from the first time an image cannot be had (a resize beyond what the
  // server shares) on.
  std::unique_ptr<SoftwareScreen> fallback_;
};

bool SharedImageScreen::fit() {
  release();
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                  nullptr, &segment_, static_cast<unsigned>(std::max(width, 1)),
                                  static_cast<unsigned>(std::max(height, 1)));
  if (image == nullptr) return false;
  const auto destroy = [image] {
    image->data = nullptr;  // the segment's memory, not Xlib's
    XDestroyImage(image);
    return false;
  };
  if (image->bits_per_pixel != 32 || image->byte_order != kNativeByteOrder) return destroy();
  segment_.shmid = shmget(
      IPC_PRIVATE,
      static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height),
      IPC_CREAT | 0600);
  if (segment_.shmid < 0) return destroy();
  segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    return destroy();
  }
  image->data = segment_.shmaddr;
  segment_.readOnly = False;
  attach_refused = false;
  handler_before_attach = XSetErrorHandler(on_attach_error);
  const bool attached = XShmAttach(display_, &segment_) != 0;
  XSync(display_, False);
  XSetErrorHandler(handler_before_attach);
  // Both ends hold the segment now (or never will): it goes when both let it go.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (!attached || attach_refused) {
    shmdt(segment_.shmaddr);
    return destroy();
  }
  image_ = image;
  return true;
}

void SharedImageScreen::release() {
  if (image_ == nullptr) return;
  wait_for_last_put();
  XShmDetach(display_, &segment_);
  XSync(display_, False);
  image_->data = nullptr;
  XDestroyImage(image_);
  image_ = nullptr;
  shmdt(segment_.shmaddr);
  segment_ = {};
  last_put_ = 0;
}

// The image is not written while the server may still be reading it.
void SharedImageScreen::wait_for_last_put() {
  if (last_put_ == 0 || LastKnownRequestProcessed(display_) >= last_put_) return;
  XEventsQueued(display_, QueuedAfterReading);
  if (LastKnownRequestProcessed(display_) < last_put_) XSync(display_, False);
}

void SharedImageScreen::put(int x, int y, int width, int height, bool tell_when_taken) {
  if (tell_when_taken) last_put_ = NextRequest(display_);
  XShmPutImage(display_, x_window_, gc_, image_, x, y, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), tell_when_taken ? True : False);
}

// Black bars beside or above and below the page, where the window is not 4:3.
void SharedImageScreen::clear_bars() {
  const std::uint32_t black = pixel_value(0);
  auto* pixels = reinterpret_cast<std::uint32_t*>(image_->data);
  const auto pitch = static_cast<std::size_t>(image_->bytes_per_line / 4);
  for (int y = 0; y < image_->height; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
    if (y < page_rect_.y || y >= page_rect_.y + page_rect_.h) {
      std::fill(row, row + image_->width, black);
      continue;
    }
    std::fill(row, row + std::clamp(page_rect_.x, 0, image_->width), black);
    std::fill(row + std::clamp(page_rect_.x + page_rect_.w, 0, image_->width), row + image_->width,
              black);
  }
}

bool SharedImageScreen::show(std::span<const ScreenRect> rects, bool whole, const Draw& draw) {
  if (fallback_) return fallback_->show(rects, whole, draw);
  const SDL_Point size = output_size();
  if (image_ == nullptr || image_->width != size.x || image_->height != size.y) {
    if (!fit()) {
      // SDL's own surface may fail at this size too: the next present tries both again.
      try {
        fallback_ = std::make_unique<SoftwareScreen>(window_);
      } catch (const std::runtime_error&) {
        return false;
      }
      fallback_->place_page(page_rect_);
      return false;  // drawn whole at the next present, by SDL
    }
    if (!whole) return false;  // fresh memory: only a whole present fills it
  }
  wait_for_last_put();
  if (whole) clear_bars();
  auto* pixels = reinterpret_cast<std::uint32_t*>(image_->data);
  const int pitch_px = image_->bytes_per_line / 4;
  const auto origin = [&](int x, int y) {
    return pixels + static_cast<std::ptrdiff_t>(y) * pitch_px + x;
  };
  std::size_t last = rects.size();
  for (std::size_t k = 0; k < rects.size(); ++k) {
    const ScreenRect& rect = rects[k];
    if (rect.width <= 0 || rect.height <= 0) continue;
    draw(k, rect, origin(page_rect_.x + rect.x, page_rect_.y + rect.y), pitch_px);
    last = k;
  }
  if (whole) {
    put(0, 0, image_->width, image_->height, true);
  } else {
    for (std::size_t k = 0; k < rects.size(); ++k) {
      const ScreenRect& rect = rects[k];
      if (rect.width <= 0 || rect.height <= 0) continue;
      put(page_rect_.x + rect.x, page_rect_.y + rect.y, rect.width, rect.height, k == last);
    }
  }
  XFlush(display_);
  return true;
}
}  // namespace

std::unique_ptr<Screen> open_shared_image_screen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  Display* display = info.info.x11.display;
  const Window x_window = info.info.x11.window;
  if (XShmQueryExtension(display) == False) return nullptr;
  XWindowAttributes attributes{};
  // Pixels of channels with masks (Xvfb's visual of 24 bits is DirectColor, with colour maps
  // that leave the channels as they are), as SDL's window surface writes them.
  if (XGetWindowAttributes(display, x_window, &attributes) == 0 || attributes.visual == nullptr ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    return nullptr;
  }
  const std::array<int, 3> shifts{byte_shift_of(attributes.visual->red_mask),
                                  byte_shift_of(attributes.visual->green_mask),
                                  byte_shift_of(attributes.visual->blue_mask)};
  if (shifts[0] < 0 || shifts[1] < 0 || shifts[2] < 0) return nullptr;
  auto screen = std::make_unique<SharedImageScreen>(window, display, x_window, attributes, shifts);
  if (!screen->fit()) return nullptr;
  return screen;
}

}  // namespace kovir
