#pragma once
// The software screen on a local X server: the window's pixels in an image in memory shared
// with the server, shown without waiting for it. SDL's own window surface waits for the server
// after every update (a round trip that wakes the program a second time each frame); here the
// server tells in an event when it has taken the pixels, and the image is written again only
// after that event has come, which by the next frame it has. Where the server cannot share
// memory, or the window's pixels are not 8 bits a channel, SDL's window surface draws instead.

#include <SDL.h>

#include <memory>

#include "platform/window/window_screens.h"

namespace kovir {

// The screen for `window`, or null on another video driver, a remote server or a window whose
// pixels this screen cannot write.
std::unique_ptr<Screen> open_shared_image_screen(SDL_Window* window);

}  // namespace kovir
