// A small X client for the window tests: closes a window the way a window manager's close
// button does, and times how long the program takes to show something.
//
//   x11_probe close WINDOW
//   x11_probe wait-page WINDOW X Y RRGGBB TIMEOUT_MS      page pixel (X, Y) shows the colour
//   x11_probe key-latency WINDOW KEYSYM X Y RRGGBB        ms from a key press to the colour
//   x11_probe start-time X Y RRGGBB -- COMMAND...         ms from starting the command to the
//                                                         colour in its window named KOVIR
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The screen pixel of page pixel (x, y): the page fills the largest 4:3 rectangle in the middle
// of the window.
bool page_colour_is(Display* d, Window w, int x, int y, unsigned long rgb) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return false;
  const int dest_w = a.width < a.height * 4 / 3 ? a.width : a.height * 4 / 3;
  const int dest_h = dest_w * 3 / 4;
  const int page_w = 640;
  const int page_h = 350;
  const int sx = (a.width - dest_w) / 2 + (2 * x + 1) * dest_w / (2 * page_w);
  const int sy = (a.height - dest_h) / 2 + (2 * y + 1) * dest_h / (2 * page_h);
  XImage* image = XGetImage(d, w, sx, sy, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel == rgb;
}

bool wait_for(Display* d, Window w, int x, int y, unsigned long rgb, double timeout_ms,
              Clock::time_point start) {
  while (ms_since(start) < timeout_ms) {
    if (page_colour_is(d, w, x, y, rgb)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// The process that owns a window, from its _NET_WM_PID property (0 when it has none).
long window_pid(Display* d, Window w) {
  const Atom property = XInternAtom(d, "_NET_WM_PID", False);
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}

// The window of process `pid` with the given name, searched from `top` down.
Window find_named(Display* d, Window top, const char* name, long pid) {
  char* got = nullptr;
  if (XFetchName(d, top, &got) != 0 && got != nullptr) {
    const bool same = std::strcmp(got, name) == 0;
    XFree(got);
    if (same && window_pid(d, top) == pid) return top;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(d, top, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      found = find_named(d, children[i], name, pid);
    }
    if (children != nullptr) XFree(children);
  }
  return found;
}

// Windows come and go while the probe looks at them: an error about one is no failure.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

int fail(const char* what) {
  std::fprintf(stderr, "x11_probe: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: close | wait-page | key-latency | start-time");
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return fail("no X display");
  XSetErrorHandler(ignore_x_error);
  const std::string command = argv[1];
  if (command == "close" && argc == 3) {
    const Window w = std::strtoul(argv[2], nullptr, 0);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);  // the server has the message before the probe goes
    XCloseDisplay(d);
    return 0;
  }
  if (command == "wait-page" && argc == 7) {
    const Window w = std::strtoul(argv[2], nullptr, 0);
    const unsigned long rgb = std::strtoul(argv[5], nullptr, 16);
    if (!wait_for(d, w, std::atoi(argv[3]), std::atoi(argv[4]), rgb, std::atof(argv[6]),
                  Clock::now())) {
      return fail("the colour did not come");
    }
    return 0;
  }
  if (command == "key-latency" && argc == 7) {
    const Window w = std::strtoul(argv[2], nullptr, 0);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[3]));
    const unsigned long rgb = std::strtoul(argv[6], nullptr, 16);
    const auto start = Clock::now();
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XFlush(d);
    if (!wait_for(d, w, std::atoi(argv[4]), std::atoi(argv[5]), rgb, 5000, start)) {
      return fail("the colour did not come");
    }
    std::printf("%.1f\n", ms_since(start));
    return 0;
  }
  if (command == "start-time" && argc >= 7 && std::strcmp(argv[5], "--") == 0) {
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const unsigned long rgb = std::strtoul(argv[4], nullptr, 16);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      // The program's output must not hold the probe's own output open.
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execvp(argv[6], argv + 6);
      _exit(127);
    }
    // SDL may create its window again while it sets up the renderer: a window found early that
    // never shows the page is searched for again.
    Window w = 0;
    bool shown = false;
    while (!shown && ms_since(start) < 10000) {
      w = find_named(d, DefaultRootWindow(d), "KOVIR", child);
      if (w == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        continue;
      }
      shown = wait_for(d, w, x, y, rgb, ms_since(start) + 300, start);
    }
    if (!shown) return fail("no page came");
    std::printf("%.1f %d %lu\n", ms_since(start), static_cast<int>(child), w);
    return 0;
  }
  return fail("unknown command or wrong arguments");
}
