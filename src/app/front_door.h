#pragma once
// What both front doors share: their options, and running the program to its end.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/backend.h"
#include "shell/printer.h"
#include "shell/program_end.h"

namespace kovir {

struct Options {
  std::string printer;
  std::optional<std::string> keys;
  std::optional<std::string> keys_file;
  std::optional<double> clock_s;
  std::optional<std::string> screenshot;
  std::optional<std::string> tones;
  bool help = false;
  bool version = false;
};

struct OptionsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `replay` allows the replay's own options. Throws OptionsError for anything else.
Options parse_options(const std::vector<std::string>& args, bool replay);

// Runs the program on the backend with the printer until it ends; returns how it ended.
EndReason run_to_end(Backend& backend, Printer& printer);

std::string version_text(const char* program);

// The whole of a front door's main: parses the options, answers --help and --version, and runs
// `body` with the options; reports a wrong option (status 2) or a failure (status 1) on stderr.
int front_door_main(int argc, char** argv, const char* program, bool replay, const char* usage,
                    const std::function<void(const Options&)>& body);

}  // namespace kovir
