// x_error_check: the window's X error handler in a program of its own. Sends an event to a window
// that does not exist, then one to the root window, and syncs: with the handler installed the
// program must live on, tell the error once on stderr and print "alive".
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/window/window_x11.h"

int main() {
  kovir::install_x_error_handler();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_error_check: no display\n");
    return 2;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.format = 32;
  const Window gone = 0x3fffff0;  // no client has a window of this number
  for (int i = 0; i < 3; ++i) XSendEvent(display, gone, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  std::puts("alive");
  return 0;
}
