#pragma once
// The replay's key script: every character types itself; {Enter} {Esc} {Backspace} {Space}
// {Tab} {Up} {Down} {Left} {Right} {Home} {End} {Delete} {F1}…{F10} name keys; {{ types {;
// {wait S} lets S seconds of virtual time pass with no key (at most a day: kMaxWaitSeconds);
// {clock S} gives the clock reads that come before the next key the time of day S (seconds since
// midnight), one read each.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/key.h"

namespace kovir {

struct ScriptStep {
  Key key;
  double wait_s = 0;    // > 0: a wait instead of a key
  double clock_s = -1;  // >= 0: a time of day for the clock instead of a key
  bool is_wait() const { return wait_s > 0; }
  bool is_clock() const { return clock_s >= 0; }
  bool is_key() const { return !is_wait() && !is_clock(); }
};

inline constexpr double kMaxWaitSeconds = 86400.0;

struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws KeyScriptError for an unknown {name}, an unclosed brace, or a wait that is no number of
// seconds from 0 to kMaxWaitSeconds.
std::vector<ScriptStep> parse_key_script(std::string_view script);

// A key as a script types it (UTF-8): a character as itself ("{{" for "{"), others by name.
std::string key_script_text(Key key);

}  // namespace kovir
