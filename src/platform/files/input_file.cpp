#include "platform/files/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace kovir {

namespace {

// Whether `fd` is a pipe the shell made (`<(...)` gives /dev/fd/N, a pipe whose writer opened it
// first, or a pipe on standard input), rather than a FIFO of a name.
bool is_shells_pipe(int fd) {
  char target[64] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 &&
         std::string_view(target, static_cast<std::size_t>(length)).rfind("pipe:", 0) == 0;
}

// Whether a writer comes to the named FIFO at `fd` (opened without waiting) within the bounded
// wait: what it writes can be read, or it has come and gone. Until a writer comes, poll() tells
// nothing on such a FIFO.
bool writer_came(int fd) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(kFifoWriterSeconds);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the reads will tell what is wrong
  }
}

}  // namespace

std::string read_input_file(const std::string& path, std::size_t longest) {
  // Opened without waiting: a named FIFO's open would wait for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputFileUnreadable(std::strerror(errno));
  struct Closing {
    int fd;
    ~Closing() { ::close(fd); }
  } closing{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw InputFileUnreadable(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) throw InputFileUnreadable("it is a folder");
  if (S_ISFIFO(st.st_mode) && !is_shells_pipe(fd) && !writer_came(fd)) {
    throw InputFileUnreadable("it is a FIFO that nobody wrote to in " +
                              std::to_string(kFifoWriterSeconds) + " seconds");
  }
  // From here on reads wait for what a pipe's writer is still to write.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw InputFileUnreadable(std::strerror(errno));
  }
  std::string text;
  char chunk[65536];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw InputFileUnreadable(std::strerror(errno));
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > longest) {
      throw InputFileUnreadable("longer than " + std::to_string(longest) + " bytes");
    }
  }
  return text;
}

}  // namespace kovir
