#pragma once
// What both front doors share: their options and the frame of their main.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovir {

struct Options {
  std::string printer;
  std::optional<std::string> renderer;  // the window's: auto, accelerated or software
  std::optional<std::string> keys;
  std::optional<std::string> keys_file;
  std::optional<double> clock_s;
  std::optional<std::string> screenshot;
  std::optional<std::string> tones;
  std::string paper;                   // the PDF printer's: a4, letter, or empty for the locale's
  std::optional<std::string> report;   // the run report's file
  std::optional<std::string> record;   // the window's recording of the keys
  std::optional<std::string> problem;  // a problem file typed in first
  std::optional<std::string> save_problem;  // where the problem is saved once confirmed
  std::optional<std::string> book;          // the run book's file
  std::vector<std::string> command;         // the program's name and its arguments, as given
  bool help = false;
  bool version = false;
};

struct OptionsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `replay` allows the replay's own options. Throws OptionsError for anything else.
Options parse_options(const std::vector<std::string>& args, bool replay);

std::string version_text(const char* program);

// The whole of a front door's main: parses the options, answers --help and --version, and runs
// `body` with the options; reports a wrong option or a problem file's faults (status 2) or a
// failure (status 1) on stderr.
int front_door_main(int argc, char** argv, const char* program, bool replay, const char* usage,
                    const std::function<void(const Options&)>& body);

}  // namespace kovir
