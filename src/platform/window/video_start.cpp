#include "platform/window/video_start.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/imaging/sharp_scaling.h"
#include "platform/window/window_sdl.h"

namespace kovir {

namespace {
// How long a display may take to answer the start of a connection.
constexpr double kDisplayAnswerSeconds = 5;

// Video drivers that show nothing to anyone: taken only when SDL_VIDEODRIVER names them.
bool shows_nothing(const std::string& driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Makes `folder` and the folders above it that are missing, each for the user alone.
bool make_private_folder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return false;
  }
  // Xlib takes a cache folder only if no one else may write in it.
  return (st.st_mode & 022) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Xlib's input method reads the locale's whole compose table at every start (512 KiB under a
// UTF-8 locale: 10 to 15 ms of the start-up). Given a cache folder of the user's own, Xlib keeps
// a compiled copy there, checked against the table it was made from, and reads that in half a
// millisecond instead. Unless the user names a folder (XCOMPOSECACHE), the program's own cache
// folder serves. Xlib keeps no such copy for root; where no folder can be made, nothing changes.
void use_compose_cache() {
  const char* named = std::getenv("XCOMPOSECACHE");
  if ((named != nullptr && *named != '\0') || ::geteuid() == 0) return;
  std::string folder;
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (cache_home != nullptr && cache_home[0] == '/') {
    folder = cache_home;
  } else if (home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.cache";
  } else {
    return;
  }
  // Where the system keeps compiled tables, or the user has Xlib's own folder, Xlib already
  // caches (and a folder named here would hide the system's).
  if (is_folder("/var/cache/libx11/compose") ||
      (home != nullptr && home[0] == '/' && is_folder(std::string(home) + "/.compose-cache"))) {
    return;
  }
  folder += "/kovir/compose";
  // Set while the program has one thread: the video starts right after.
  if (make_private_folder(folder)) ::setenv("XCOMPOSECACHE", folder.c_str(), 1);
}
}  // namespace

// Starts SDL's video on the first real display that answers. `check` keeps the connection of the
// display's check open until the window is made.
void start_video(std::optional<DisplayCheck>& check) {
  use_compose_cache();
  // SIGINT and SIGTERM are the program's own (SDL would turn them into a close of the window).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  install_x_error_handler();
  const char* driver_asked = std::getenv("SDL_VIDEODRIVER");
  const char* display_named = std::getenv("DISPLAY");
  if (display_named != nullptr && *display_named != '\0' &&
      (driver_asked == nullptr || *driver_asked == '\0' || std::string(driver_asked) == "x11")) {
    // Xlib would wait for ever on a server that takes the connection and never answers.
    check.emplace(display_named, kDisplayAnswerSeconds);
    if (check->silence()) throw std::runtime_error(*check->silence());
  }
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked != nullptr && *asked != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    }
    return;
  }
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const bool no_display_set = (x_display == nullptr || *x_display == '\0') &&
                              (wayland_display == nullptr || *wayland_display == '\0');
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string driver = SDL_GetVideoDriver(i);
    if (shows_nothing(driver)) continue;
    // Wayland without its runtime folder cannot connect, and its library would only complain.
    if (driver == "wayland" && std::getenv("XDG_RUNTIME_DIR") == nullptr) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
  }
  if (no_display_set)
    throw std::runtime_error("cannot open a window: no display is set (DISPLAY is empty)");
  throw std::runtime_error(std::string("cannot open a window: no display answers at ") +
                           (x_display != nullptr && *x_display != '\0'
                                ? std::string("DISPLAY=") + x_display
                                : std::string("WAYLAND_DISPLAY=") + wayland_display));
}

SDL_Point default_window_size() {
  SDL_Rect usable{0, 0, kUnitWidth, kUnitHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) report_sdl_failure("the desktop's size");
  const WindowSize size = opening_size(usable.w, usable.h);
  return {size.width, size.height};
}

// The X connection's descriptor, to wait on; -1 on another video driver.
int x_connection_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

Display* x_display_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

// Whether OpenGL here is only a software rasteriser. On X, drawing on the graphics card needs
// direct rendering (DRI3 or DRI2) from the server; Xvfb, VNC servers and forwarded displays have
// neither, and their OpenGL costs far more than drawing the page ourselves.
bool only_software_gl(SDL_Window* window) {
  if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
      forced && *forced && *forced != '0') {
    return true;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  int opcode = 0;
  int event = 0;
  int error = 0;
  Display* display = info.info.x11.display;
  return XQueryExtension(display, "DRI3", &opcode, &event, &error) == False &&
         XQueryExtension(display, "DRI2", &opcode, &event, &error) == False;
}

// Whether a window manager looks after the windows of this display (on X, one that follows the
// desktop conventions announces itself on the root window). Without one, nobody carries out
// SDL's full-screen request.
bool has_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && count == 1;
}

// The name of the OpenGL renderer that an OpenGL SDL renderer draws with ("" for other kinds).
std::string gl_renderer_string(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return {};
  if (std::strncmp(info.name, "opengl", 6) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return {};
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string(kGlRenderer);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

bool is_software_rasteriser(const std::string& gl_renderer) {
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (gl_renderer.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace kovir
