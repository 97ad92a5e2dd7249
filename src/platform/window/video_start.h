#pragma once
// Starting SDL's video on a real display, and what the window asks of X about itself: the
// connection to wait on, direct rendering, a window manager, the kind of OpenGL.

#include <SDL.h>

#include <optional>
#include <string>

#include "platform/window/window_x11.h"

// Xlib's display, named here without Xlib's header (its macros, None among them, would clash
// with the program's names).
typedef struct _XDisplay Display;  // NOLINT(bugprone-reserved-identifier): Xlib names it so

namespace kovir {

// Starts SDL's video on the first real display that answers (another video driver only when
// SDL_VIDEODRIVER names it). `check` keeps the connection of the display's check open until the
// window is made. Throws std::runtime_error telling why no window can be had.
void start_video(std::optional<DisplayCheck>& check);

// The window's size at its opening, from the desktop's usable area.
SDL_Point default_window_size();

// The X connection's descriptor and display, to wait on; -1 and null on another video driver.
int x_connection_of(SDL_Window* window);
Display* x_display_of(SDL_Window* window);

// Whether OpenGL here is only a software rasteriser (no direct rendering from the X server).
bool only_software_gl(SDL_Window* window);

// Whether a window manager looks after the windows of this display.
bool has_window_manager(SDL_Window* window);

// The name of the OpenGL renderer that an OpenGL SDL renderer draws with ("" for other kinds),
// and whether that name is one of a software rasteriser's.
std::string gl_renderer_string(SDL_Renderer* renderer);
bool is_software_rasteriser(const std::string& gl_renderer);

}  // namespace kovir
