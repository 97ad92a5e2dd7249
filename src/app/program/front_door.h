#pragma once
// What both front doors share: their options and the frame of their main.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kovir {

// How the window types a key file: as fast as the program reads it (its waits pass at once), or
// with its waits and animations taking their real time.
enum class KeysPace { Fast, Real };

struct Options {
  std::string program;  // the front door's name, for its messages
  std::string printer;
  std::optional<std::string> renderer;  // the window's: auto, accelerated or software
  std::optional<std::string> keys;
  std::optional<std::string> keys_file;
  KeysPace keys_pace = KeysPace::Fast;  // the window's, for its key file
  std::optional<double> clock_s;
  std::optional<std::string> screenshot;
  std::optional<std::string> screenshots;  // the replay's folder for the page at every key wait
  std::optional<std::string> tones;
  std::string paper;                   // the PDF printer's: a4, letter, or empty for the locale's
  std::optional<std::string> report;   // the run report's file
  std::optional<std::string> record;   // the window's recording of the keys
  std::optional<std::string> problem;  // a problem file typed in first
  std::optional<std::string> save_problem;  // where the problem is saved once confirmed
  std::optional<std::string> book;          // the run book's file
  bool through = false;  // the replay's: once the keys run out, the keys that go on to the end
  std::optional<std::string> study;  // the replay's file for the study of the problem
  std::vector<std::string> command;  // the program's name and its arguments, as given
  bool help = false;
  bool version = false;
  // Every option given, by its whole name, with its value as given, in the order given.
  std::vector<std::pair<std::string, std::string>> given;
};

struct OptionsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `replay` allows the replay's own options. The options are read as getopt_long reads them: a
// long option may be shortened to any beginning that no other option shares, its value follows
// as the next word or after `=`, and `--` ends the options. Neither program takes operands.
// Throws OptionsError for anything else, with the one-line message of a GNU program.
Options parse_options(const std::vector<std::string>& args, bool replay);

std::string version_text(const char* program);

// What a run report's run line says of the program and its options, and of the problem file's
// title, author and notes.
struct RunFacts;
struct ProblemLabels;
RunFacts report_facts(const Options& options);
RunFacts report_facts(const Options& options, const ProblemLabels& labels);

// The whole of a front door's main: parses the options, answers --help and --version, and runs
// `body` with the options; its result is the exit status. Reports a wrong option (status 2: the
// error and where to find the help, each on one line), a printer that can never print or a
// problem file's faults (status 2), or a failure (status 1) on stderr; an answer that stdout
// does not take is "PROGRAM: write error: why" (status 1).
int front_door_main(int argc, char** argv, const char* program, bool replay, const char* usage,
                    const std::function<int(const Options&)>& body);

}  // namespace kovir
