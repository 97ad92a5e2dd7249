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
  written_part_.clear();
}

void FilePrinter::begin_job() {
  if (fd_ >= 0) return;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) throw PrinterFault{PrinterFaultKind::NotReady};
}

void FilePrinter::write(std::string_view cp437_text) {
  if (fd_ < 0) begin_job();
  const std::string text = to_printer_utf8(cp437_text);
  // The same piece again after a failure: its start is already in the file.
  std::string_view rest = text;
  if (!written_part_.empty() && text.rfind(written_part_, 0) == 0) {
    rest.remove_prefix(written_part_.size());
  }
  written_part_.clear();
  struct stat before {};
  const bool can_cut = ::fstat(fd_, &before) == 0 && S_ISREG(before.st_mode);
  const std::size_t done = write_all(fd_, rest);
  if (done == rest.size()) return;
  if (done > 0 && !(can_cut && ::ftruncate(fd_, before.st_size) == 0)) {
    written_part_ = text.substr(0, text.size() - rest.size() + done);
  }
  throw PrinterFault{PrinterFaultKind::Other};
}

void FilePrinter::end_job() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  written_part_.clear();
  if (::close(fd) != 0 && errno != EINTR) throw PrinterFault{PrinterFaultKind::Other};
}

void FilePrinter::cancel_job() noexcept {
  close_file();
}

}  // namespace kovir
