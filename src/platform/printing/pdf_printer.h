#pragma once
// `pdf:PATH`: each printout becomes one PDF document, set as a line printer puts it on paper:
// 80 columns of a monospace font, six lines an inch, a new sheet when one is full. The job's
// text is kept until the printout ends; then the document is written whole as a new file, never
// over an existing one: PATH, then PATH with -2, -3 … before its extension.
// A printout that never ends (the window closed) leaves no file.

#include <string>

#include "shell/backend.h"
#include "shell/printer.h"

namespace kovir {

struct PaperSize {
  double width_pt = 595.276;  // A4
  double height_pt = 841.89;
};

inline constexpr PaperSize kA4{595.276, 841.89};
inline constexpr PaperSize kLetter{612.0, 792.0};

// The paper of the locale's LC_PAPER (A4 where the locale says nothing, as in the C locale).
PaperSize locale_paper();
// `a4`, `letter`, or the locale's paper for an empty name; throws std::invalid_argument else.
PaperSize paper_named(const std::string& name);

// How the documents are named: PATH, then PATH-2, PATH-3 … (PathFirst); or PATH-1, PATH-2 …
// from the first (Numbered), each before PATH's extension.
enum class PdfNaming { PathFirst, Numbered };

class PdfPrinter final : public Printer {
 public:
  // Throws std::runtime_error when the monospace font is missing or PATH names a folder. The
  // document is written outside the program's thread while the program takes in its input.
  PdfPrinter(std::string path, PaperSize paper, Backend& backend,
             PdfNaming naming = PdfNaming::PathFirst);
  // A folder that is missing or cannot be written is "not ready" (and the job is refused until it
  // ends); a document that cannot be written whole at the end (a full disk) is another failure,
  // after which end_job may be called again; no free name is "not ready".
  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;
  // The job's text is dropped; no document is written.
  void cancel_job() noexcept override;

  // The name the next document will get: PATH, or PATH-N before the extension (a name is taken
  // by anything there, a dangling link too); "" when every name up to PATH-1000 is taken.
  std::string next_name() const;

 private:
  std::string path_;
  PdfNaming naming_ = PdfNaming::PathFirst;
  PaperSize paper_;
  Backend& backend_;
  std::string font_file_;
  bool job_open_ = false;
  bool refused_ = false;  // the job met a folder that cannot be written
  std::string text_;      // the open job's lines, in code page 437
};

}  // namespace kovir
