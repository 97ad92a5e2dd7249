// A small X client for the window tests: closes a window the way a window manager's close
// button does, and times how long the program takes to show something.
//
//   x11_probe close WINDOW
//   x11_probe wait-page WINDOW X Y RRGGBB TIMEOUT_MS      page pixel (X, Y) shows the colour
//   x11_probe key-latency WINDOW KEYSYM X Y RRGGBB        ms from a key press to the colour
//   x11_probe start-time X Y RRGGBB -- COMMAND...         ms from starting the command to the
//                                                         colour in its window named KOVIR
//   x11_probe flashes WINDOW X0 Y0 X1 Y1 RRGGBB COUNT TIMEOUT_MS
//       watches the page's box (X0, Y0)-(X1, Y1) until the colour has come into it and gone
//       again COUNT times; prints one line a showing: how long it was seen at least (from the
//       first look that saw it to the last) and at most (from the last look before it to the
//       first look after it), in ms, and how long after the showing before it the colour came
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
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int fail(const char* what) {
  std::fprintf(stderr, "x11_probe: %s\n", what);
  return 1;
}

// Where page pixels fall in the window: the page fills the largest 4:3 rectangle in its middle.
struct PagePlace {
  int left, top, width, height;
  int screen_x(int x) const { return left + (2 * x + 1) * width / (2 * 640); }
  int screen_y(int y) const { return top + (2 * y + 1) * height / (2 * 350); }
};

bool page_place(Display* d, Window w, PagePlace& place) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return false;
  place.width = a.width < a.height * 4 / 3 ? a.width : a.height * 4 / 3;
  place.height = place.width * 3 / 4;
  place.left = (a.width - place.width) / 2;
  place.top = (a.height - place.height) / 2;
  return true;
}

// Whether page pixel (x, y) shows the colour on the screen.
bool page_colour_is(Display* d, Window w, int x, int y, unsigned long rgb) {
  PagePlace place{};
  if (!page_place(d, w, place)) return false;
  XImage* image = XGetImage(d, w, place.screen_x(x), place.screen_y(y), 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel == rgb;
}

// Whether any screen pixel of the page's box (x0, y0)-(x1, y1) shows the colour; nullopt when
// the window cannot be read.
std::optional<bool> box_shows(Display* d, Window w, const PagePlace& place, int x0, int y0, int x1,
                              int y1, unsigned long rgb) {
  const int sx = place.screen_x(x0);
  const int sy = place.screen_y(y0);
  const int width = place.screen_x(x1) - sx + 1;
  const int height = place.screen_y(y1) - sy + 1;
  XImage* image = XGetImage(d, w, sx, sy, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  bool shown = false;
  for (int y = 0; y < height && !shown; ++y) {
    for (int x = 0; x < width && !shown; ++x) shown = (XGetPixel(image, x, y) & 0xFFFFFF) == rgb;
  }
  XDestroyImage(image);
  return shown;
}

// Looks at the box as fast as the X server answers, as an eye would see the colour come and go.
int watch_flashes(Display* d, Window w, const int box[4], unsigned long rgb, int count,
                  double timeout_ms) {
  const auto start = Clock::now();
  PagePlace place{};
  if (!page_place(d, w, place)) return fail("the window cannot be read");
  // A showing counts from a look that did not see it on: one that was on at the first look
  // began before the watch, and how long it stood is not known.
  bool was_shown = true;
  bool seen_off = false;
  double unseen_before = 0;  // the last look that did not see it
  double first_seen = 0;
  double last_seen = 0;
  double previous_start = -1;
  int showings = 0;
  while (showings < count) {
    const double before = ms_since(start);
    if (before > timeout_ms) {
      std::fprintf(stderr, "x11_probe: %d of %d showings in %.0f ms\n", showings, count,
                   timeout_ms);
      return 1;
    }
    const auto shown = box_shows(d, w, place, box[0], box[1], box[2], box[3], rgb);
    if (!shown) return fail("the window cannot be read");
    // The look happened somewhere between the request and its answer.
    const double after = ms_since(start);
    if (*shown) {
      if (!was_shown) first_seen = after;
      last_seen = before;
    } else {
      if (was_shown && seen_off) {
        std::printf("%.2f %.2f %.1f\n", last_seen - first_seen, after - unseen_before,
                    previous_start < 0 ? 0.0 : first_seen - previous_start);
        std::fflush(stdout);
        previous_start = first_seen;
        ++showings;
      }
      unseen_before = before;
      seen_off = true;
    }
    was_shown = *shown;
  }
  return 0;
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
  if (command == "flashes" && argc == 10) {
    const Window w = std::strtoul(argv[2], nullptr, 0);
    const int box[4] = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                        std::atoi(argv[6])};
    return watch_flashes(d, w, box, std::strtoul(argv[7], nullptr, 16), std::atoi(argv[8]),
                         std::atof(argv[9]));
  }
  return fail("unknown command or wrong arguments");
}
