/*
 * Finds out whether an X server answers before Xlib is let near it, and decides which X errors the
 * program survives. A DISPLAY name is split into host and number, a socket is connected to the
 * server, a bare connection request is sent, and one byte of reply counts as an answer. One
 * deadline, set at the start, is handed down through these steps, so time spent on one address is
 * gone for the next. The result separates silence, which the caller turns into an error, from
 * cases left to Xlib. The error handler is independent of the check and shares only its own record
 * of errors already told.
 */
#include "platform/window/window_x11.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace kovir {

namespace {
using Clock = std::chrono::steady_clock;

// Owns one descriptor, so every early return or `continue` closes it. release() leaves -1 behind,
// which the destructor skips; that is how an answered connection outlives the loop that made it.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Never negative, because poll() takes a negative timeout as no limit. Part milliseconds are
// dropped: with 0.7 ms left this gives 0, and poll() only looks.
int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Connects without blocking past the deadline; true once connected.
bool connect_by(int fd, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
  if (::connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN) return false;
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, ms_left(deadline)) != 1) return false;
  int error = 0;
  socklen_t size = sizeof error;
  // A failed connect also makes the socket writable, so only SO_ERROR tells success from refusal.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// The opening of an X connection (byte order, protocol 11.0, no authorisation) and the wait for
// the server's first byte.
bool answers_by(int fd, Clock::time_point deadline) {
  // 'l' announces least significant byte first, so the pair 11, 0 reads as 11. The zero lengths
  // mean no authorisation data follows: these 12 bytes are the whole request.
  const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  pollfd out{fd, POLLOUT, 0};
  if (::poll(&out, 1, ms_left(deadline)) != 1) return false;
  // MSG_NOSIGNAL: a server that has already hung up gives an error here instead of a SIGPIPE that
  // would end the program.
  if (::send(fd, setup, sizeof setup, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof setup)) {
    return false;
  }
  pollfd in{fd, POLLIN, 0};
  if (::poll(&in, 1, ms_left(deadline)) != 1) return false;
  unsigned char first = 0;
  return ::recv(fd, &first, 1, 0) == 1;
}

// Silent means that time ran out or a connected server gave no byte; Unknown leaves the verdict to
// Xlib.
enum class Reach { Answered, Silent, Unknown };
struct Reached {
  Reach reach = Reach::Unknown;
  int fd = -1;  // the connection, kept when the server answered
};

Reached local_display(const std::string& number, Clock::time_point deadline) {
  const std::string path = "/tmp/.X11-unix/X" + number;
  // Xlib tries the abstract name first, then the file.
  for (const bool abstract : {true, false}) {
    Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.get() < 0) return {};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // The length counts exactly the bytes used, since trailing zeros would become part of an
    // abstract name. For display 0 the path has 17 bytes, and the abstract form adds its leading
    // zero byte, making 18.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    if (!connect_by(s.get(), reinterpret_cast<const sockaddr*>(&address), length, deadline)) {
      continue;
    }
    if (!answers_by(s.get(), deadline)) return {Reach::Silent};
    return {Reach::Answered, s.release()};
  }
  return {};  // nothing listens there: Xlib says so itself, at once
}

Reached tcp_display(const std::string& host, const std::string& number,
                    Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Display 10 is port 6010. split_display let through one to five digits only, so stoi cannot
  // throw.
  const std::string port = std::to_string(6000 + std::stoi(number));
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    return {};
  }
  Reached reached;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.get() < 0) continue;
    if (!connect_by(s.get(), a->ai_addr, a->ai_addrlen, deadline)) {
      // A refusal with time left keeps Unknown; a later address that answers replaces either
      // result.
      if (ms_left(deadline) == 0) reached.reach = Reach::Silent;
      continue;
    }
    if (answers_by(s.get(), deadline)) {
      reached = {Reach::Answered, s.release()};
    } else {
      reached.reach = Reach::Silent;
    }
    // The first address that connects settles the matter, whether it answers or not.
    break;
  }
  ::freeaddrinfo(found);
  return reached;
}

// "[protocol/][host]:number[.screen]" into its host ("" for this machine's own socket) and
// number; false for any other form.
bool split_display(const std::string& name, std::string& host, std::string& number, bool& tcp) {
  // For example, "tcp/[::1]:10.0" loses its protocol, is cut at the last colon, and gives host
  // "::1" and number "10" with `tcp` set. A name starting with '/' keeps its slash and is refused
  // below.
  std::string rest = name;
  tcp = false;
  if (const auto slash = rest.find('/'); slash != std::string::npos && rest[0] != '/') {
    const std::string protocol = rest.substr(0, slash);
    if (protocol == "tcp" || protocol == "inet" || protocol == "inet6") {
      tcp = true;
    } else if (protocol != "unix" && protocol != "local") {
      return false;
    }
    rest = rest.substr(slash + 1);
  }
  const auto colon = rest.rfind(':');
  if (colon == std::string::npos || rest.find('/') != std::string::npos) return false;
  host = rest.substr(0, colon);
  if (!host.empty() && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.size() > 0 && host.back() == ':') return false;  // DECnet "host::n"
  number = rest.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.size() > 5 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  if (host == "unix") host.clear();
  tcp = tcp || !host.empty();
  if (tcp && host.empty()) host = "localhost";
  return true;
}

std::mutex told_lock;
std::set<std::pair<int, int>> told_errors;  // (error, request) already on stderr
XErrorHandler xlib_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  bool first = false;
  {
    const std::lock_guard<std::mutex> lock(told_lock);
    first = told_errors.insert({error->error_code, error->request_code}).second;
  }
  if (first || !gone) {
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "kovir: X error %s on request %d.%d for resource 0x%lx%s\n", text,
                 error->request_code, error->minor_code, error->resourceid,
                 gone ? ": the window is gone; the program goes on" : "");
  }
  // The earlier handler is not called for a vanished window, as Xlib's default one ends the
  // program.
  if (gone || xlib_handler == nullptr) return 0;
  return xlib_handler(display, error);
}
}  // namespace

DisplayCheck::DisplayCheck(const std::string& display, double limit_s) {
  std::string host;
  std::string number;
  bool tcp = false;
  if (!split_display(display, host, number, tcp)) return;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(limit_s));
  const Reached reached =
      tcp ? tcp_display(host, number, deadline) : local_display(number, deadline);
  // Stays -1 unless the server answered.
  kept_fd_ = reached.fd;
  if (reached.reach == Reach::Silent) {
    silence_ = "cannot open a window: no answer from DISPLAY=" + display;
  }
}

DisplayCheck::~DisplayCheck() {
  if (kept_fd_ >= 0) ::close(kept_fd_);
}

void install_x_error_handler() {
  // Must run once only: a second XSetErrorHandler call would return on_x_error itself, and the
  // handler would then call itself without end.
  static const bool installed = [] {
    xlib_handler = XSetErrorHandler(on_x_error);
    return true;
  }();
  (void)installed;
}

}  // namespace kovir
