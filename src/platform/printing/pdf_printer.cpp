#include "platform/printing/pdf_printer.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/printing/pdf_libraries.h"
#include "platform/printing/shared_library.h"
#include "platform/process/outside_work.h"
#include "shell/cp437.h"
#include "shell/line_printer.h"

namespace kovir {

namespace {
constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr double kMarginPt = 36;      // half an inch all round
constexpr double kLineHeightPt = 12;  // six lines an inch, as on a line printer
constexpr double kPitchPt = 6;        // twelve characters an inch: 80 columns are 6.7 inches
constexpr double kPointsPerMm = 72 / 25.4;

// The font's file, found through fontconfig, which must give that very family (it would
// otherwise offer a look-alike that may lack ■).
std::string find_font_file() {
  for (const SharedLibrary* library : {&cairo().library, &fontconfig().library}) {
    if (!library->complete()) throw std::runtime_error(library->error());
  }
  Pattern wanted(fontconfig().name_parse(reinterpret_cast<const FcChar8*>(kFontFamily)));
  if (!wanted) throw std::runtime_error("cannot ask fontconfig for a font");
  fontconfig().config_substitute(nullptr, wanted.get(), FcMatchPattern);
  fontconfig().default_substitute(wanted.get());
  FcResult result = FcResultNoMatch;
  Pattern found(fontconfig().font_match(nullptr, wanted.get(), &result));
  FcChar8* family = nullptr;
  FcChar8* file = nullptr;
  FcCharSet* chars = nullptr;
  if (!found ||
      fontconfig().pattern_get_string(found.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      std::string(reinterpret_cast<const char*>(family)) != kFontFamily ||
      fontconfig().pattern_get_string(found.get(), FC_FILE, 0, &file) != FcResultMatch ||
      fontconfig().pattern_get_char_set(found.get(), FC_CHARSET, 0, &chars) != FcResultMatch ||
      fontconfig().char_set_has_char(chars, 0x25A0) == 0) {
    throw std::runtime_error(std::string("the PDF printer needs the font ") + kFontFamily +
                             " (Debian package fonts-dejavu-core)");
  }
  return reinterpret_cast<const char*>(file);
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A name is taken when anything stands there, a link that leads nowhere too.
bool name_taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// How many names (PATH, PATH-2, …) are tried before the printout is given up.
constexpr int kNamesTried = 1000;

// Where cairo's writes go: the document, kept until it is whole.
cairo_status_t write_to_document(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Sets the lines (code page 437) on sheets of paper into the document; false when cairo could
// not make it whole.
bool write_document(std::string& document, const std::string& font_file, PaperSize paper,
                    const std::vector<std::string>& lines) {
  Surface surface(cairo().pdf_surface_create_for_stream(write_to_document, &document,
                                                        paper.width_pt, paper.height_pt));
  if (cairo().surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo().pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "KOVIR printout");
  cairo().pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "KOVIR");
  Context cr(cairo().create(surface.get()));
  Pattern pattern(fontconfig().pattern_create());
  fontconfig().pattern_add_string(pattern.get(), FC_FILE,
                                  reinterpret_cast<const FcChar8*>(font_file.c_str()));
  FontFace face(cairo().ft_font_face_create_for_pattern(pattern.get()));
  cairo().set_font_face(cr.get(), face.get());
  // The font at the size whose characters are one pitch wide; 80 columns must fit between the
  // margins of a narrow sheet too.
  const double usable_pt = paper.width_pt - 2 * kMarginPt;
  const double pitch_pt = std::min(kPitchPt, usable_pt / LinePrinter::kWidth);
  cairo().set_font_size(cr.get(), 10);
  cairo_text_extents_t m{};
  cairo().text_extents(cr.get(), "M", &m);
  cairo().set_font_size(cr.get(), 10 * pitch_pt / m.x_advance);
  cairo().set_source_rgb(cr.get(), 0, 0, 0);
  const int lines_a_sheet =
      std::max(1, static_cast<int>((paper.height_pt - 2 * kMarginPt) / kLineHeightPt));
  int on_sheet = 0;
  for (const std::string& line : lines) {
    if (on_sheet == lines_a_sheet) {
      cairo().show_page(cr.get());
      on_sheet = 0;
    }
    ++on_sheet;
    // Each run of characters stands at its own column, so that the blanks between them keep
    // their width for a reader that takes the text out again.
    const double baseline_pt = kMarginPt + kLineHeightPt * on_sheet - 3;
    std::size_t column = 0;
    while (column < line.size()) {
      if (line[column] == ' ') {
        ++column;
        continue;
      }
      const std::size_t end = std::min(line.find(' ', column), line.size());
      cairo().move_to(cr.get(), kMarginPt + pitch_pt * static_cast<double>(column), baseline_pt);
      cairo().show_text(cr.get(), to_printer_utf8(line.substr(column, end - column)).c_str());
      column = end;
    }
  }
  cairo().show_page(cr.get());
  const bool drawn = cairo().status(cr.get()) == CAIRO_STATUS_SUCCESS;
  cr.reset();
  cairo().surface_finish(surface.get());
  return drawn && cairo().surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

// The name the next document gets, or "" when every name tried is taken.
std::string free_name(const std::string& path, PdfNaming naming) {
  if (naming == PdfNaming::PathFirst && !name_taken(path)) return path;
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  const bool has_extension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = has_extension ? path.substr(0, dot) : path;
  const std::string extension = has_extension ? path.substr(dot) : "";
  for (int n = naming == PdfNaming::PathFirst ? 2 : 1; n <= kNamesTried; ++n) {
    std::string name = stem + "-" + std::to_string(n) + extension;
    if (!name_taken(name)) return name;
  }
  return "";
}

struct Printed {
  bool done = false;
  PrinterFault fault;
};

// Sets the document, then writes it whole as a new file at the first free name (see
// write_new_whole: never over a file, a file that appears meanwhile too). Nothing is kept of a
// document that failed.
Printed print_document(const std::string& path, PdfNaming naming, const std::string& font_file,
                       PaperSize paper, const std::string& text) {
  const std::string name = "printer pdf:" + path;
  std::string document;
  if (!write_document(document, font_file, paper, lines_of(text))) {
    return {false, {PrinterFaultKind::Other, name + ": the document cannot be written"}};
  }
  for (int tries = 0; tries < kNamesTried; ++tries) {
    const std::string target = free_name(path, naming);
    if (target.empty()) break;
    const NewFileResult written = write_new_whole(target, document);
    const std::string why = std::strerror(written.error);
    switch (written.failed) {
      case NewFileResult::Failed::No:
        return {true, {}};
      case NewFileResult::Failed::Creating:
        return {false,
                {PrinterFaultKind::NotReady,
                 name + ": cannot make a file in " + folder_of(path) + ": " + why}};
      case NewFileResult::Failed::Writing:
        return {false,
                {PrinterFaultKind::Other, name + ": the document cannot be written: " + why}};
      case NewFileResult::Failed::Naming:
        if (written.error == EEXIST) continue;  // taken meanwhile: the next free name
        return {false,
                {PrinterFaultKind::NotReady,
                 name + ": cannot name the document " + target + ": " + why}};
    }
  }
  return {false,
          {PrinterFaultKind::NotReady,
           name + ": every name up to -" + std::to_string(kNamesTried) + " is taken"}};
}
}  // namespace

PaperSize paper_named(const std::string& name) {
  if (name.empty()) return locale_paper();
  if (name == "a4" || name == "A4") return kA4;
  if (name == "letter" || name == "Letter") return kLetter;
  throw std::invalid_argument("unknown paper '" + name + "' (use a4 or letter)");
}

PaperSize locale_paper() {
  // The locale of the environment for paper alone, without touching the program's own.
  const locale_t paper = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
  if (paper == static_cast<locale_t>(nullptr)) return kA4;
  // glibc gives the sizes in millimetres as the value of the pointer.
  const auto height_mm =
      static_cast<int>(reinterpret_cast<std::intptr_t>(::nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
  const auto width_mm =
      static_cast<int>(reinterpret_cast<std::intptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, paper)));
  ::freelocale(paper);
  if (height_mm == 279 && width_mm == 216) return kLetter;
  if (height_mm == 297 && width_mm == 210) return kA4;
  if (height_mm < 100 || width_mm < 100 || height_mm > 2000 || width_mm > 2000) return kA4;
  return PaperSize{width_mm * kPointsPerMm, height_mm * kPointsPerMm};
}

PdfPrinter::PdfPrinter(std::string path, PaperSize paper, Backend& backend, PdfNaming naming)
    : path_(std::move(path)),
      naming_(naming),
      paper_(paper),
      backend_(backend),
      font_file_(find_font_file()) {
  struct stat st {};
  if (path_.empty() || path_.back() == '/' ||
      (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    throw std::runtime_error("pdf:" + path_ + " names a folder; the PDF printer needs a file name");
  }
}

void PdfPrinter::begin_job() {
  const std::string name = "printer pdf:" + path_;
  if (refused_) throw PrinterFault{PrinterFaultKind::NotReady, name + ": the job was refused"};
  if (job_open_) return;
  const std::string folder = folder_of(path_);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    refused_ = true;
    throw PrinterFault{PrinterFaultKind::NotReady, name + ": the folder does not exist"};
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    refused_ = true;
    throw PrinterFault{PrinterFaultKind::NotReady, name + ": the folder cannot be written"};
  }
  job_open_ = true;
  text_.clear();
}

void PdfPrinter::write(std::string_view cp437_text) {
  if (!job_open_) begin_job();
  text_ += cp437_text;
}

void PdfPrinter::cancel_job() noexcept {
  job_open_ = false;
  refused_ = false;
  text_.clear();
}

std::string PdfPrinter::next_name() const {
  return free_name(path_, naming_);
}

void PdfPrinter::end_job() {
  if (!job_open_) {
    refused_ = false;  // a refused job just ends
    return;
  }
  const std::string path = path_;
  const PdfNaming naming = naming_;
  const std::string font_file = font_file_;
  const PaperSize paper = paper_;
  const std::string text = text_;
  // The document's writes, fsync and naming may block on a slow disk: outside the program's
  // thread.
  const Printed printed = run_outside<Printed>(backend_, [path, naming, font_file, paper, text] {
    return print_document(path, naming, font_file, paper, text);
  });
  if (printed.done) {
    cancel_job();
    return;
  }
  // A document that could not be written is tried again whole; a name that cannot be had is
  // "not ready", and the job is dropped.
  if (printed.fault.kind == PrinterFaultKind::NotReady) cancel_job();
  throw printed.fault;
}

}  // namespace kovir
