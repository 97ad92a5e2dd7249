#include "platform/replay/key_script.h"

#include <string>
#include <utility>

#include "shell/cp437.h"
#include "shell/numbers.h"

namespace kovir {

namespace {
struct NamedKey {
  std::string_view name;
  Key key;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", Key::character(kEnter)},
    {"Esc", Key::character(kEsc)},
    {"Backspace", Key::character(kBackspace)},
    {"Space", Key::character(kSpace)},
    {"Tab", Key::character(9)},
    {"Up", Key::special(ExtendedKey::Up)},
    {"Down", Key::special(ExtendedKey::Down)},
    {"Left", Key::special(ExtendedKey::Left)},
    {"Right", Key::special(ExtendedKey::Right)},
    {"Home", Key::special(ExtendedKey::Home)},
    {"End", Key::special(ExtendedKey::End)},
    {"Delete", Key::special(ExtendedKey::Delete)},
    {"Insert", Key::special(ExtendedKey::Insert)},
    {"PageUp", Key::special(ExtendedKey::PageUp)},
    {"PageDown", Key::special(ExtendedKey::PageDown)},
    {"F1", Key::special(ExtendedKey::F1)},
    {"F2", Key::special(ExtendedKey::F2)},
    {"F3", Key::special(ExtendedKey::F3)},
    {"F4", Key::special(ExtendedKey::F4)},
    {"F5", Key::special(ExtendedKey::F5)},
    {"F6", Key::special(ExtendedKey::F6)},
    {"F7", Key::special(ExtendedKey::F7)},
    {"F8", Key::special(ExtendedKey::F8)},
    {"F9", Key::special(ExtendedKey::F9)},
    {"F10", Key::special(ExtendedKey::F10)},
    {"F11", Key::special(ExtendedKey::F11)},
};

// A key's name (code page 437, as the script is read) as a message shows it, in UTF-8: its first
// few dozen characters (a script may hold megabytes in one pair of braces).
std::string shown(std::string_view name) {
  constexpr std::size_t kShownCharacters = 40;
  if (name.size() <= kShownCharacters) return to_printer_utf8(name);
  return to_printer_utf8(name.substr(0, kShownCharacters)) + "…";
}

ScriptStep named_step(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) return ScriptStep{k.key};
  }
  if (name.substr(0, 5) == "wait ") {
    const double seconds = whole_decimal(name.substr(5)).value_or(-1);
    if (!(seconds >= 0)) {
      throw KeyScriptError("{" + shown(name) + "} in the key script: a wait needs seconds");
    }
    if (seconds > kMaxWaitSeconds) {
      throw KeyScriptError("{" + shown(name) +
                           "} in the key script: a wait is at most 86400 seconds (a day)");
    }
    return ScriptStep{Key{}, seconds};
  }
  // A clock value the program read where it seeds its random numbers, as a recording keeps it.
  if (name.substr(0, 6) == "clock ") {
    const double seconds = whole_decimal(name.substr(6)).value_or(-1);
    if (seconds >= 0 && seconds < 86400) {
      ScriptStep step{Key{}};
      step.clock_s = seconds;
      return step;
    }
    throw KeyScriptError("{clock S} needs seconds since midnight, 0 to 86399, not {" + shown(name) +
                         "}");
  }
  throw KeyScriptError("unknown key {" + shown(name) + "} in the key script");
}
}  // namespace

std::string key_script_text(Key key) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == key) return "{" + std::string(k.name) + "}";
  }
  if (key.extended != ExtendedKey::None || key.code <= 0 || key.code > 255) return "";
  if (key.is('{')) return "{{";
  return to_utf8(std::string(1, static_cast<char>(key.code)));
}

std::vector<ScriptStep> parse_key_script(std::string_view script) {
  std::vector<ScriptStep> steps;
  if (script.find('\0') != std::string_view::npos) {
    throw KeyScriptError("a NUL byte in the key script, which is no key");
  }
  // Line breaks of a key file only separate keys. They are taken out before the text becomes
  // code page 437, where the pictures ◙ and ♪ have the codes of line feed and carriage return
  // and, like every other character, type themselves.
  std::string unbroken;
  unbroken.reserve(script.size());
  for (const char c : script) {
    if (c != '\n' && c != '\r') unbroken += c;
  }
  const std::string cp437 = to_cp437(unbroken);
  std::size_t i = 0;
  while (i < cp437.size()) {
    const char c = cp437[i];
    if (c == '{') {
      if (i + 1 < cp437.size() && cp437[i + 1] == '{') {
        steps.push_back({Key::character('{')});
        i += 2;
        continue;
      }
      const auto close = cp437.find('}', i);
      if (close == std::string::npos) throw KeyScriptError("a { without its } in the key script");
      ScriptStep step = named_step(std::string_view(cp437).substr(i + 1, close - i - 1));
      if (!step.is_key() || step.key.code != 0 || step.key.extended != ExtendedKey::None) {
        steps.push_back(step);
      }
      i = close + 1;
      continue;
    }
    steps.push_back({Key::character(static_cast<unsigned char>(c))});
    ++i;
  }
  return steps;
}

}  // namespace kovir
