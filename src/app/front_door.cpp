#include "app/front_door.h"

#include <cstdio>
#include <cstdlib>

#ifndef KOVIR_VERSION
#define KOVIR_VERSION "0.0.0"
#endif

namespace kovir {

Options parse_options(const std::vector<std::string>& args, bool replay) {
  Options options;
  options.printer = replay ? "none" : "cups";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
    } else if (replay && name == "--keys") {
      options.keys = value();
    } else if (replay && name == "--keys-file") {
      options.keys_file = value();
    } else if (replay && name == "--screenshot") {
      options.screenshot = value();
    } else if (replay && name == "--tones") {
      options.tones = value();
    } else if (replay && name == "--clock") {
      const std::string text = value();
      char* end = nullptr;
      const double seconds = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end != '\0' || !(seconds >= 0 && seconds < 86400)) {
        throw OptionsError("--clock needs seconds since midnight, 0 to 86399");
      }
      options.clock_s = seconds;
    } else {
      throw OptionsError("unknown option " + arg);
    }
  }
  return options;
}

std::string version_text(const char* program) {
  return std::string(program) + " " + KOVIR_VERSION + "\n";
}

int front_door_main(int argc, char** argv, const char* program, bool replay, const char* usage,
                    const std::function<void(const Options&)>& body) {
  try {
    const Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc), replay);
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
    std::fprintf(stderr, "%s: %s\n%s", program, e.what(), usage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
}

}  // namespace kovir
