#include "platform/printing/printers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files/whole_file.h"
#include "platform/printing/cups_printer.h"
#include "platform/printing/default_printer.h"
#include "platform/printing/file_printer.h"
#include "platform/printing/pdf_printer.h"

namespace kovir {

namespace {
// A bare "out.txt" gives ".", and "/out.txt" gives "/", since cutting at slash 0 would leave an
// empty name that stat refuses.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file printer's or PDF printer's path whose folder is missing, or whose name is too long for
// it, can never print.
void check_folder(const std::string& destination, const std::string& path) {
  struct stat st {};
  const std::string folder = folder_of(path);
  if (::stat(folder.c_str(), &st) != 0) {
    throw PrinterChoiceError("printer " + destination + ": the folder " + folder +
                             " does not exist");
  }
  if (!S_ISDIR(st.st_mode)) {
    throw PrinterChoiceError("printer " + destination + ": " + folder + " is not a folder");
  }
  if (::lstat(path.c_str(), &st) != 0 && errno == ENAMETOOLONG) {
    throw PrinterChoiceError("printer " + destination + ": " + std::strerror(errno));
  }
}

// A name that the folder's file system refuses (a ':' on a FAT or exFAT stick, which says
// EPERM or ENOENT) can never be had; a folder that cannot be written now may be later (not ready).
void check_name_can_be_had(const std::string& destination, const std::string& path) {
  const int error = try_making_beside(path);
  if (error == EPERM || error == ENOENT || error == EINVAL || error == EILSEQ ||
      error == ENAMETOOLONG) {
    throw PrinterChoiceError("printer " + destination +
                             ": no file of this name can be made there: " + std::strerror(error));
  }
}

// The file printer writes to a file or a device: a pipe would hold the printout (and the program)
// until some program reads it, and a socket or a folder cannot be written.
void check_file_printer_path(const std::string& destination, const std::string& path) {
  check_folder(destination, path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;  // made at the first printout
  // stat follows links, so a link is judged by what it leads to. A character device such as
  // /dev/null passes; a block device ends as "not a file".
  if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) return;
  const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                     : S_ISFIFO(st.st_mode) ? "a pipe"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "not a file";
  throw PrinterChoiceError("printer " + destination + ": " + path + " is " + what +
                           "; the file printer writes to a file or a device");
}
}  // namespace

std::unique_ptr<Printer> make_printer(const std::string& destination, Backend& backend,
                                      const std::string& paper) {
  if (destination.rfind("pdf:", 0) == 0 && destination.size() > 4) {
    const std::string path = destination.substr(4);
    struct stat st {};
    if (path.back() == '/' || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      throw PrinterChoiceError("pdf:" + path +
                               " names a folder; the PDF printer needs a file name");
    }
    check_folder(destination, path);
    check_name_can_be_had(destination, path);
    return std::make_unique<PdfPrinter>(path, paper_named(paper), backend);
  }
  if (destination == "none") return std::make_unique<NoPrinter>();
  if (destination == "auto") return std::make_unique<DefaultPrinter>(backend, paper_named(paper));
  if (destination == "cups") return std::make_unique<CupsPrinter>("", backend);
  if (destination.rfind("cups:", 0) == 0 && destination.size() > 5) {
    return std::make_unique<CupsPrinter>(destination.substr(5), backend);
  }
  if (destination.rfind("file:", 0) == 0 && destination.size() > 5) {
    check_file_printer_path(destination, destination.substr(5));
    return std::make_unique<FilePrinter>(destination.substr(5), backend);
  }
  throw PrinterChoiceError("unknown printer '" + destination +
                           "' (use auto, cups, cups:QUEUE, file:PATH, pdf:PATH or none)");
}

}  // namespace kovir
