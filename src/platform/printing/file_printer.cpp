/*
 * Appends printouts to the file at a path. begin_job opens it and write appends a piece as UTF-8,
 * both through run_outside; end_job and cancel_job let go of the file and clear a refusal. write
 * opens the file itself when no job is open.
 */
#include "platform/printing/file_printer.h"

#include <stdexcept>

#include "platform/files/appending_file.h"
#include "platform/process/outside_work.h"
#include "shell/cp437.h"

namespace kovir {

namespace {
struct Opened {
  std::shared_ptr<AppendingFile> file;
  std::string why;
};
struct Written {
  bool whole = false;
  std::string why;
};
}  // namespace

FilePrinter::FilePrinter(std::string path, Backend& backend)
    : path_(std::move(path)), backend_(backend) {}

FilePrinter::~FilePrinter() = default;

void FilePrinter::begin_job() {
  const std::string name = "printer file:" + path_;
  // A failed open is remembered until end_job or cancel_job, so later pieces of the same job fail
  // at once without another try at the path.
  if (refused_) throw PrinterFault{PrinterFaultKind::NotReady, name + ": the job was refused"};
  if (file_) return;
  const std::string path = path_;
  Opened opened = run_outside<Opened>(backend_, [path] {
    try {
      return Opened{std::make_shared<AppendingFile>(path, AppendingFile::Mode::Append), ""};
    } catch (const std::runtime_error& e) {
      return Opened{nullptr, e.what()};
    }
  });
  if (!opened.file) {
    refused_ = true;
    throw PrinterFault{PrinterFaultKind::NotReady, name + ": " + opened.why};
  }
  file_ = std::move(opened.file);
}

void FilePrinter::write(std::string_view cp437_text) {
  if (!file_) begin_job();
  // The task gets its own share of the file, so file_ can be dropped while a write still runs.
  std::shared_ptr<AppendingFile> file = file_;
  std::string text = to_printer_utf8(cp437_text);
  const Written written = run_outside<Written>(backend_, [file, text = std::move(text)] {
    const bool whole = file->append(text);
    return Written{whole, whole ? "" : file->why()};
  });
  if (!written.whole) {
    throw PrinterFault{PrinterFaultKind::Other,
                       "printer file:" + path_ + ": cannot write: " + written.why};
  }
}

void FilePrinter::end_job() {
  refused_ = false;
  file_.reset();  // closed once no write outside holds it
}

void FilePrinter::cancel_job() noexcept {
  refused_ = false;
  file_.reset();
}

}  // namespace kovir
