#pragma once
// What the window's parts share of SDL: its objects held by their owners, SDL itself from
// SDL_Init to SDL_Quit, the telling of failed SDL calls, and the window's timings.

#include <SDL.h>

#include <chrono>
#include <memory>

namespace kovir {

using Clock = std::chrono::steady_clock;
inline constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(267);
inline constexpr auto kFramePeriod = std::chrono::microseconds(16667);
inline constexpr auto kTitleMessageTime = std::chrono::seconds(4);
// While the keyboard buffer is full, the events behind it are looked at this often (for the
// close button); nothing else wakes the program then.
inline constexpr auto kFullBufferRecheck = std::chrono::milliseconds(10);
// While the X connection brings nothing, SDL is still asked for events this often, for what
// comes from elsewhere (an input method's text, a focus change that it tells late).
inline constexpr auto kQuietPumpPeriod = std::chrono::milliseconds(100);
inline constexpr const char* kTitle = "KOVIR";
inline constexpr int kUnitWidth = 640;  // the smallest window
inline constexpr int kUnitHeight = 480;
// Without the X connection to wait on (another video driver), a wait looks at the stop signals
// this often.
inline constexpr auto kSignalRecheck = std::chrono::milliseconds(250);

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
  SdlLibrary();
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
};

// A failed SDL call that the program can live with is told once on stderr, not at every frame.
void report_sdl_failure(const char* what);
// true when result is 0; otherwise the failure is told (once) and false returned.
bool checked(int result, const char* what);

}  // namespace kovir
