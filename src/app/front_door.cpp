/*
 * Turns a command line into Options and runs a program's body inside one frame that maps failures
 * to exit statuses. front_door_main hands the arguments after the program's name to parse_options,
 * which throws OptionsError at the first one it cannot accept, so the body runs only with options
 * that passed the checks here. The replay flag decides which options exist and where printouts go
 * by default.
 */
#include "app/front_door.h"

#include <charconv>
#include <cstdio>

#include "app/problem_file.h"

#ifndef KOVIR_VERSION
#define KOVIR_VERSION "0.0.0"
#endif

namespace kovir {

namespace {
// The forms of `--printer`: cups, cups:QUEUE, file:PATH, pdf:PATH, none.
bool is_printer_destination(const std::string& value) {
  // A bare prefix is refused: "file:" names nothing, while "file:a" passes.
  const auto with_name = [&](std::string_view prefix) {
    return value.size() > prefix.size() && value.compare(0, prefix.size(), prefix) == 0;
  };
  return value == "cups" || value == "none" || with_name("cups:") || with_name("file:") ||
         with_name("pdf:");
}

double clock_seconds(const std::string& text) {
  double seconds = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be a number, so "12x" is refused although from_chars reads 12 from it. The
  // range test is negated so that a NaN, which fails both comparisons, is refused too.
  if (error != std::errc{} || end != text.data() + text.size() ||
      !(seconds >= 0 && seconds < 86400)) {
    throw OptionsError("--clock needs seconds since midnight, 0 to 86399");
  }
  return seconds;
}
}  // namespace

Options parse_options(const std::vector<std::string>& args, bool replay) {
  Options options;
  options.printer = replay ? "none" : "cups";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the text after the first '=', so --report=a=b gives "a=b"; without one it consumes the
    // next argument and moves i past it, so it must be called at most once per option.
    const auto value = [&]() -> std::string {
      const auto equals = arg.find('=');
      if (equals != std::string::npos) return arg.substr(equals + 1);
      if (i + 1 >= args.size()) throw OptionsError("option " + arg + " needs a value");
      return args[++i];
    };
    const std::string name = arg.substr(0, arg.find('='));
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--printer") {
      options.printer = value();
      if (!is_printer_destination(options.printer)) {
        throw OptionsError("unknown printer '" + options.printer +
                           "' (use cups, cups:QUEUE, file:PATH, pdf:PATH or none)");
      }
    } else if (!replay && name == "--renderer") {
      options.renderer = value();
    } else if (replay && name == "--keys") {
      options.keys = value();
    } else if (name == "--paper") {
      options.paper = value();
      if (options.paper != "a4" && options.paper != "letter") {
        throw OptionsError("--paper needs a4 or letter");
      }
    } else if (name == "--report") {
      options.report = value();
    } else if (name == "--problem") {
      options.problem = value();
    } else if (name == "--save-problem") {
      options.save_problem = value();
    } else if (name == "--book") {
      options.book = value();
    } else if (!replay && name == "--record") {
      options.record = value();
    } else if (name == "--keys-file") {
      options.keys_file = value();
    } else if (replay && name == "--screenshot") {
      options.screenshot = value();
    } else if (replay && name == "--tones") {
      options.tones = value();
    } else if (replay && name == "--clock") {
      options.clock_s = clock_seconds(value());
    } else {
      throw OptionsError("unknown option " + arg);
    }
  }
  // Tested after the loop, so the order of the two on the command line does not matter.
  if (options.keys && options.keys_file) {
    throw OptionsError("--keys and --keys-file cannot be given together");
  }
  return options;
}

std::string version_text(const char* program) {
  return std::string(program) + " " + KOVIR_VERSION + "\n";
}

int front_door_main(int argc, char** argv, const char* program, bool replay, const char* usage,
                    const std::function<void(const Options&)>& body) {
  try {
    Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc), replay);
    options.command.assign(argv, argv + argc);
    // The whole line is parsed first, so a wrong option beside --help still ends in status 2.
    if (options.help) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (options.version) {
      std::fputs(version_text(program).c_str(), stdout);
      return 0;
    }
    body(options);
    return 0;
  } catch (const OptionsError& e) {
    // OptionsError is a std::exception too, so its handler must stay ahead of the general one.
    std::fprintf(stderr, "%s: %s\n%s", program, e.what(), usage);
    return 2;
  } catch (const ProblemFileFaults& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
}

}  // namespace kovir
