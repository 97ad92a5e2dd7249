#include "app/program/run_files.h"

#include "app/outputs/new_file.h"
#include "app/problem/problem_file.h"
#include "app/problem/problem_saving.h"
#include "app/problem/problem_typing.h"
#include "app/book/run_book.h"
#include "platform/replay/key_script.h"

namespace kovir {

RunFiles::RunFiles(const Options& options) {
  std::vector<std::string> names;
  if (options.problem) {
    problem_ = read_problem_file(*options.problem);
    keys_ = kovir::problem_keys(*problem_).whole();
    for (const ScriptStep& step : parse_key_script(keys_)) key_count_ += step.is_key() ? 1 : 0;
    names = problem_->names;
  }
  if (options.save_problem) saving_ = std::make_unique<ProblemSaving>(*options.save_problem, names);
  if (options.book) {
    book_ = std::make_unique<RunBook>(
        *options.book,
        RunBookSource{command_line(options.command), options.problem.value_or(""), names});
  }
}

RunFiles::~RunFiles() = default;

void RunFiles::watch(RunObservers& observers) {
  if (saving_) observers.add(*saving_);
  if (book_) observers.add(*book_);
}

void RunFiles::finish() {
  std::string failures;
  if (book_) {
    try {
      book_->write();
    } catch (const NewFileError& e) {
      failures = e.what();
    }
  }
  if (saving_ && saving_->failure()) {
    failures += (failures.empty() ? "" : "; ") + *saving_->failure();
  }
  if (!failures.empty()) throw NewFileError(failures);
}

std::string command_line(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789-_./=:,+@%") == std::string::npos;
    std::string quoted = word;
    if (!plain) {
      quoted = "'";
      for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      quoted += "'";
    }
    line += (line.empty() ? "" : " ") + quoted;
  }
  return line;
}

}  // namespace kovir
