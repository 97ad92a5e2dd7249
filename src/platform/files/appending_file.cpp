#include "platform/files/appending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/process/stop_signals.h"

namespace kovir {

namespace {
#ifdef IOV_MAX
constexpr std::size_t kMostPieces = IOV_MAX;
#else
constexpr std::size_t kMostPieces = 16;  // the least a system may allow
#endif
}  // namespace

bool write_all(int fd, std::string_view bytes) {
  return write_all(fd, std::span<const std::string_view>(&bytes, 1));
}

bool write_all(int fd, std::span<const std::string_view> parts) {
  std::vector<iovec> pieces;
  std::size_t next = 0;  // the first part not written whole
  std::size_t done = 0;  // of its bytes, those written
  while (next < parts.size()) {
    pieces.clear();
    for (std::size_t k = next; k < parts.size() && pieces.size() < kMostPieces; ++k) {
      const std::string_view part = k == next ? parts[k].substr(done) : parts[k];
      if (!part.empty()) pieces.push_back({const_cast<char*>(part.data()), part.size()});
    }
    if (pieces.empty()) return true;
    const ssize_t written = ::writev(fd, pieces.data(), static_cast<int>(pieces.size()));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    while (next < parts.size() && left >= parts[next].size() - done) {
      left -= parts[next].size() - done;
      done = 0;
      ++next;
    }
    done += left;
  }
  return true;
}

AppendingFile::AppendingFile(const std::string& path, Mode mode) : path_(path) {
  const int flags = mode == Mode::CreateNew ? O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC
                                            : O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
  // With O_NONBLOCK, opening a pipe that has no reader fails with ENXIO instead of waiting for
  // one.
  fd_ = ::open(path.c_str(), flags | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    if (errno == EEXIST) throw std::runtime_error(path + " exists already");
    if (errno == ENXIO) throw std::runtime_error(path + " is a pipe that no program reads");
    throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  }
  // Opened without waiting for a reader; written as any file is.
  const int now = ::fcntl(fd_, F_GETFL);
  if (now >= 0) ::fcntl(fd_, F_SETFL, now & ~O_NONBLOCK);
}

AppendingFile::~AppendingFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendingFile::append(std::string_view text) {
  struct stat before {};
  const bool can_cut = ::fstat(fd_, &before) == 0 && S_ISREG(before.st_mode);
  // A file's piece goes in whole before a stop signal ends the program (a pipe's write may wait
  // on its reader for ever, so a signal ends the program there at once).
  std::optional<StopSignalsHeld> held;
  if (can_cut) held.emplace();
  if (write_all(fd_, text)) return true;
  why_ = std::strerror(errno);
  if (can_cut && ::ftruncate(fd_, before.st_size) != 0) {
    why_ += " (and what went in of the last piece could not be cut off)";
  }
  return false;
}

}  // namespace kovir
