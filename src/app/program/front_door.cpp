/*
 * Turns the command line into Options and wraps a program's body in one frame of error reports and
 * exit statuses. One table of options drives everything: it is filtered by door, handed to
 * getopt_long, and searched again by code to name an option in messages and in the record of what
 * was given. Each value is checked as it is taken, and rules between options are checked once all
 * words are read. Refusals travel as exceptions to the frame, which prints them and picks the
 * status.
 */
#include "app/program/front_door.h"

#include <getopt.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/outputs/run_report.h"
#include "app/problem/problem_file.h"
#include "platform/printing/printers.h"

#ifndef KOVIR_VERSION
#define KOVIR_VERSION "0.0.0"
#endif

namespace kovir {

namespace {
// The options' codes for getopt_long: -h is the one short option; the others are above every
// character.
enum class Code : int {
  Help = 'h',
  Version = 256,
  Printer,
  Paper,
  Report,
  KeysFile,
  Renderer,
  Record,
  KeysPace,
  Keys,
  Clock,
  Screenshot,
  Screenshots,
  Tones,
  Problem,
  SaveProblem,
  Book,
  Through,
  Study,
};

// Which program accepts an option. One that belongs to the other door is left out of getopt_long's
// list, so it is refused as unrecognized, like a misspelt one.
enum class Door { Both, Window, Replay };

struct OptionRule {
  const char* name;
  bool takes_value;
  Code code;
  Door door;
};

// A new row needs its own code and a case in take(); without the case the option would be accepted
// and listed as given, but its value would go nowhere.
constexpr OptionRule kOptionRules[] = {
    {"help", false, Code::Help, Door::Both},
    {"version", false, Code::Version, Door::Both},
    {"printer", true, Code::Printer, Door::Both},
    {"paper", true, Code::Paper, Door::Both},
    {"report", true, Code::Report, Door::Both},
    {"keys-file", true, Code::KeysFile, Door::Both},
    {"renderer", true, Code::Renderer, Door::Window},
    {"record", true, Code::Record, Door::Window},
    {"keys-pace", true, Code::KeysPace, Door::Window},
    {"keys", true, Code::Keys, Door::Replay},
    {"clock", true, Code::Clock, Door::Replay},
    {"screenshot", true, Code::Screenshot, Door::Replay},
    {"screenshots", true, Code::Screenshots, Door::Replay},
    {"tones", true, Code::Tones, Door::Replay},
    {"problem", true, Code::Problem, Door::Both},
    {"save-problem", true, Code::SaveProblem, Door::Both},
    {"book", true, Code::Book, Door::Both},
    {"through", false, Code::Through, Door::Replay},
    {"study", true, Code::Study, Door::Replay},
};

std::vector<const OptionRule*> door_options(bool replay) {
  std::vector<const OptionRule*> rules;
  for (const OptionRule& rule : kOptionRules) {
    // For the window (replay false), a Window row gives false == false and is kept, while a Replay
    // row gives true == false and is dropped. The pointers stay good because the table is static.
    if (rule.door == Door::Both || (rule.door == Door::Replay) == replay) rules.push_back(&rule);
  }
  return rules;
}

// Searches the rows of both doors. Null means the code is no option's, as for an unknown short
// letter, so refusal() tests for it.
const OptionRule* rule_of(int code) {
  for (const OptionRule& rule : kOptionRules) {
    if (static_cast<int>(rule.code) == code) return &rule;
  }
  return nullptr;
}

// The forms of `--printer`: auto, cups, cups:QUEUE, file:PATH, pdf:PATH, none.
bool is_printer_destination(const std::string& value) {
  const auto with_name = [&](std::string_view prefix) {
    // The value must be longer than the prefix, so "cups:" or "file:" with nothing after it is
    // refused.
    return value.size() > prefix.size() && value.compare(0, prefix.size(), prefix) == 0;
  };
  return value == "auto" || value == "cups" || value == "none" || with_name("cups:") ||
         with_name("file:") || with_name("pdf:");
}

double clock_seconds(const std::string& text) {
  double seconds = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be the number: "12x" stops early and is refused. The range is tested in
  // the negated form so that "nan", which from_chars accepts, fails too. Fractions pass, so
  // 86399.5 is a valid time.
  if (error != std::errc{} || end != text.data() + text.size() ||
      !(seconds >= 0 && seconds < 86400)) {
    throw OptionsError("--clock needs seconds since midnight, 0 to 86399");
  }
  return seconds;
}

// The message getopt_long itself would print for what it refused, in its words.
std::string refusal(int result, int code, std::string_view word,
                    const std::vector<const OptionRule*>& rules) {
  // `code` is getopt_long's optopt: the option's own code when a known option was misused, the
  // letter of an unknown short option, or 0 when a long name matched nothing or too much.
  const OptionRule* rule = rule_of(code);
  if (result == ':') {
    return "option '--" + std::string(rule != nullptr ? rule->name : "") + "' requires an argument";
  }
  if (code != 0) {
    if (rule != nullptr && !rule->takes_value) {
      return "option '--" + std::string(rule->name) + "' doesn't allow an argument";
    }
    return "invalid option -- '" + std::string(1, static_cast<char>(code)) + "'";
  }
  // A long option that names none of the door's options, or more than one of them.
  const std::string_view name = word.substr(2, word.find('=') - 2);
  std::string possibilities;
  for (const OptionRule* s : rules) {
    if (std::string_view(s->name).substr(0, name.size()) == name) {
      possibilities += " '--" + std::string(s->name) + "'";
    }
  }
  // Each possibility starts with a space, so a space after position 0 means at least two. At the
  // window, "--key" collects " '--keys-file' '--keys-pace'" and is ambiguous.
  if (possibilities.find(' ', 1) != std::string::npos) {
    return "option '" + std::string(word.substr(0, word.find('='))) +
           "' is ambiguous; possibilities:" + possibilities;
  }
  return "unrecognized option '" + std::string(word) + "'";
}

// Takes one option's value into `o`; returns false for --help and --version, which end the
// reading.
bool take(Options& o, int code, const std::string& value) {
  // Options that are given twice keep the last value here, while `given` lists both. A refused
  // value throws, so no later word is looked at.
  switch (static_cast<Code>(code)) {
    case Code::Help:
      o.help = true;
      return false;
    case Code::Version:
      o.version = true;
      return false;
    case Code::Printer:
      o.printer = value;
      if (!is_printer_destination(o.printer)) {
        throw OptionsError("unknown printer '" + o.printer +
                           "' (use auto, cups, cups:QUEUE, file:PATH, pdf:PATH or none)");
      }
      break;
    case Code::Paper:
      if (::strcasecmp(value.c_str(), "a4") != 0 && ::strcasecmp(value.c_str(), "letter") != 0) {
        throw OptionsError("--paper needs a4 or letter, not '" + value + "'");
      }
      // Stored in lower case whatever the user typed, so "A4" and "a4" are the same to later code.
      o.paper = ::strcasecmp(value.c_str(), "a4") == 0 ? "a4" : "letter";
      break;
    case Code::KeysPace:
      if (value != "fast" && value != "real") {
        throw OptionsError("--keys-pace needs fast or real, not '" + value + "'");
      }
      o.keys_pace = value == "real" ? KeysPace::Real : KeysPace::Fast;
      break;
    case Code::Clock:
      o.clock_s = clock_seconds(value);
      break;
    case Code::Report:
      o.report = value;
      break;
    case Code::KeysFile:
      o.keys_file = value;
      break;
    case Code::Renderer:
      o.renderer = value;
      break;
    case Code::Record:
      o.record = value;
      break;
    case Code::Keys:
      o.keys = value;
      break;
    case Code::Screenshot:
      o.screenshot = value;
      break;
    case Code::Screenshots:
      o.screenshots = value;
      break;
    case Code::Tones:
      o.tones = value;
      break;
    case Code::Problem:
      o.problem = value;
      break;
    case Code::SaveProblem:
      o.save_problem = value;
      break;
    case Code::Book:
      o.book = value;
      break;
    case Code::Through:
      o.through = true;
      break;
    case Code::Study:
      o.study = value;
      break;
    default:
      break;
  }
  return true;
}
}  // namespace

Options parse_options(const std::vector<std::string>& args, bool replay) {
  Options o;
  o.printer = replay ? "none" : "auto";
  const std::vector<const OptionRule*> rules = door_options(replay);
  std::vector<option> long_options;
  for (const OptionRule* s : rules) {
    // With a null flag pointer getopt_long returns the code itself, which is what take() switches
    // on.
    long_options.push_back({s->name, s->takes_value ? required_argument : no_argument, nullptr,
                            static_cast<int>(s->code)});
  }
  // getopt_long finds the end of the list by this all-zero entry.
  long_options.push_back({nullptr, 0, nullptr, 0});
  // getopt_long orders the words (options before operands); the texts stay as they are.
  std::vector<std::string> words = args;
  // getopt_long skips the first word as the program's name, and `args` comes without one.
  words.insert(words.begin(), "kovir");
  std::vector<char*> argv;
  // These pointers reach into the strings of `words`, so `words` must not change from here on;
  // getopt_long reorders only the pointers.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  optind = 0;  // starts afresh, as for a new program
  opterr = 0;  // the messages are the caller's
  while (true) {
    // The leading colon in ":h" makes a missing value come back as ':' instead of '?', which lets
    // refusal() tell the two apart.
    const int result = getopt_long(argc, argv.data(), ":h", long_options.data(), nullptr);
    if (result == -1) break;
    if (result == '?' || result == ':') {
      throw OptionsError(
          refusal(result, optopt, argv[static_cast<std::size_t>(optind - 1)], rules));
    }
    const std::string value = optarg != nullptr ? optarg : "";
    // Recorded under the full name even when shortened or given as -h. The lookup finds a row
    // because the codes returned here all come from the table.
    o.given.emplace_back(rule_of(result)->name, value);
    // Help and version return at once, so operands, later words and the checks below cannot spoil
    // the answer.
    if (!take(o, result, value)) return o;
  }
  // By now the operands have been moved behind the options, and optind points at the first of
  // them.
  if (optind < argc) {
    throw OptionsError("extra operand '" + std::string(argv[static_cast<std::size_t>(optind)]) +
                       "'");
  }
  if (o.keys && o.keys_file) {
    throw OptionsError("--keys and --keys-file cannot be given together");
  }
  // Looks in `given` because keys_pace is Fast both by default and when "fast" is asked for.
  const bool paced = std::any_of(o.given.begin(), o.given.end(),
                                 [](const auto& g) { return g.first == "keys-pace"; });
  if (paced && !o.keys_file) throw OptionsError("--keys-pace needs --keys-file");
  return o;
}

RunFacts report_facts(const Options& options) {
  return RunFacts{options.program, KOVIR_VERSION, options.printer, options.given};
}

RunFacts report_facts(const Options& options, const ProblemLabels& labels) {
  RunFacts facts = report_facts(options);
  facts.title = labels.title;
  facts.author = labels.author;
  facts.notes = labels.notes;
  return facts;
}

std::string version_text(const char* program) {
  return std::string(program) + " " + KOVIR_VERSION + "\n";
}

namespace {
// The answer to --help or --version on stdout, whose failure (a full disk, a closed output) is
// told as every GNU program tells it: status 1.
int answer(const char* program, const std::string& text) {
  // Cleared so that an old error is not reported as the reason. The flush matters because fputs
  // may only fill a buffer, and a full disk shows up when it is emptied.
  errno = 0;
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (written && std::ferror(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "%s: write error%s%s\n", program, error != 0 ? ": " : "",
               error != 0 ? std::strerror(error) : "");
  return 1;
}
}  // namespace

int front_door_main(int argc, char** argv, const char* program, bool replay, const char* usage,
                    const std::function<int(const Options&)>& body) {
  try {
    Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc), replay);
    options.program = program;
    options.command.assign(argv, argv + argc);
    if (options.help) return answer(program, usage);
    if (options.version) return answer(program, version_text(program));
    return body(options);
  } catch (const OptionsError& e) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, e.what(),
                 program);
    return 2;
  } catch (const PrinterChoiceError& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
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
