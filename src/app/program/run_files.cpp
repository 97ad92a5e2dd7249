/*
 * Turns the file options of a run into working objects and reports at the end how each file fared.
 * The constructor reads the problem first, because its names, labels and flows feed the saved
 * problem, the study and the run book. After that, watch() hooks up whichever of the three exist,
 * and watching_printer() puts the book between the program and its printer. The saved problem and
 * the study keep their failures to themselves during the run, and finish() collects them with the
 * book's own. An option not given leaves its pointer null, which the methods test before use.
 */
#include "app/program/run_files.h"

#include "app/book/run_book.h"
#include "app/outputs/new_file.h"
#include "app/problem/problem_file.h"
#include "app/problem/problem_saving.h"
#include "app/problem/problem_typing.h"
#include "app/program/study_file.h"
#include "platform/replay/key_script.h"

namespace kovir {

RunFiles::RunFiles(const Options& options) {
  std::vector<std::string> names;
  ProblemLabels labels;
  if (options.problem) {
    problem_ = read_problem_file(*options.problem);
    keys_ = kovir::problem_keys(*problem_).whole();
    // Only steps that are keys count, so the total can be smaller than the number of steps in the
    // script.
    for (const ScriptStep& step : parse_key_script(keys_)) key_count_ += step.is_key() ? 1 : 0;
    names = problem_->names;
    labels = problem_->labels;
  }
  // Without a problem file this is an empty chart, and the names and labels above stay empty too.
  const std::vector<std::vector<float>> flows = problem_ ? problem_->flows : decltype(flows){};
  if (options.save_problem) {
    saving_ = std::make_unique<ProblemSaving>(*options.save_problem, names, labels, flows);
    saving_path_ = *options.save_problem;
  }
  if (options.study) {
    study_ = std::make_unique<StudyFile>(*options.study, flows);
    study_path_ = *options.study;
  }
  if (options.book) {
    book_path_ = *options.book;
    book_ = std::make_unique<RunBook>(
        *options.book, RunBookSource{book_command(options.command), options.problem.value_or(""),
                                     names, labels.title, labels.author, labels.notes});
    book_->set_flows(flows);
  }
}

RunFiles::~RunFiles() = default;

void RunFiles::watch(RunObservers& observers) {
  if (saving_) observers.add(*saving_);
  if (book_) observers.add(*book_);
  if (study_) observers.add(*study_);
}

Printer& RunFiles::watching_printer(Printer& printer) {
  return book_ ? book_->watching_printer(printer) : printer;
}

void RunFiles::finish() {
  std::string failures;
  if (book_) {
    try {
      book_->write();
    } catch (const NewFileError& e) {
      // Held back rather than passed on, so that failures of the saved problem and the study still
      // reach the same message, joined by "; ". An exception of another type leaves at once.
      failures = e.what();
    }
  }
  if (saving_ && saving_->failure()) {
    failures += (failures.empty() ? "" : "; ") + *saving_->failure();
  }
  if (study_ && study_->failure()) {
    failures += (failures.empty() ? "" : "; ") + *study_->failure();
  }
  if (!failures.empty()) throw NewFileError(failures);
}

ProblemLabels RunFiles::labels() const {
  return problem_ ? problem_->labels : ProblemLabels{};
}

std::string book_command(const std::vector<std::string>& words) {
  std::vector<std::string> told = words;
  // With no slash, rfind gives npos and adding 1 wraps to 0, so the whole word is kept;
  // "/opt/bin/kovir" becomes "kovir".
  if (!told.empty()) told.front() = told.front().substr(told.front().rfind('/') + 1);
  return command_line(told);
}

std::vector<std::string> RunFiles::written() const {
  std::vector<std::string> files;
  if (saving_ && saving_->saved()) files.push_back("the saved problem " + saving_path_);
  if (study_ && study_->written()) files.push_back("the study " + study_path_);
  return files;
}

std::vector<std::string> RunFiles::not_written() const {
  std::vector<std::string> files;
  if (saving_ && !saving_->saved()) files.push_back("the saved problem " + saving_path_);
  if (study_ && !study_->written()) files.push_back("the study " + study_path_);
  // Listed whenever it was asked for, since the book is written only by finish(), which a run
  // stopped short does not reach.
  if (book_) files.push_back("the run book " + book_path_);
  return files;
}

std::string command_line(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    // An empty word counts as not plain: it comes out as '' and is not lost from the line.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789-_./=:,+@%") == std::string::npos;
    std::string quoted = word;
    if (!plain) {
      quoted = "'";
      // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
      // and opens them again: it's becomes 'it'\''s'.
      for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      quoted += "'";
    }
    line += (line.empty() ? "" : " ") + quoted;
  }
  return line;
}

}  // namespace kovir
