#include "platform/file_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shell/cp437.h"

namespace kovir {

namespace {
// Writes all of text, or as much as the file takes; returns the number of bytes written.
std::size_t write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}
}  // namespace

FilePrinter::~FilePrinter() {
  close_file();
}

void FilePrinter::close_file() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  refused_ = false;
}

void FilePrinter::begin_job() {
  if (refused_) throw PrinterFault{PrinterFaultKind::NotReady};
  if (fd_ >= 0) return;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    refused_ = true;
    throw PrinterFault{PrinterFaultKind::NotReady};
  }
}

void FilePrinter::write(std::string_view cp437_text) {
  if (fd_ < 0) begin_job();
  const std::string text = to_printer_utf8(cp437_text);
  struct stat before {};
  const bool can_cut = ::fstat(fd_, &before) == 0 && S_ISREG(before.st_mode);
  const std::size_t done = write_all(fd_, text);
  if (done == text.size()) return;
  // The start of a piece that did not go in whole is cut off again. (A pipe or a device cannot
  // be cut; there a write fails before it starts or takes all.)
  if (done > 0 && can_cut && ::ftruncate(fd_, before.st_size) != 0) {
    // Nothing more can be done about it: the failure is told all the same.
  }
  throw PrinterFault{PrinterFaultKind::Other};
}

void FilePrinter::end_job() {
  refused_ = false;
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw PrinterFault{PrinterFaultKind::Other};
}

void FilePrinter::cancel_job() noexcept {
  close_file();
}

}  // namespace kovir
