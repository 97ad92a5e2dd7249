#pragma once
// The keys of the browser's page: a key press as the page's script hands it in (the DOM's key
// name and its modifiers), and what it means to the program. The page's script itself keeps the
// platform's keys (Alt+Enter, F12, Ctrl+C) and the browser's own shortcuts from the program.

#include <optional>
#include <string>

#include "shell/key.h"

namespace kovir {

struct PageKey {
  std::string name;  // KeyboardEvent.key: "Enter", "ArrowUp", "F1", "a", "é", " " …
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool alt_graph = false;  // the key gave its character through AltGr (Ctrl+Alt on Windows)
};

// The program's key, or nothing for a key it does not have (Shift alone, a dead key, a
// character outside code page 437, Control or Alt with a character, which are the browser's).
std::optional<Key> program_key(const PageKey& key);

}  // namespace kovir
