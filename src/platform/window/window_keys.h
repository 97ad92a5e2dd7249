#pragma once
// The window's keys: SDL's key events as the program's keys, and the keys that are the window's
// own (Alt+Enter, F12, Ctrl+C), which never reach the program.

#include <SDL.h>

#include <optional>
#include <vector>

#include "shell/key.h"

namespace kovir {

// The program's key of a key press, if it is one of the keys with no character.
std::optional<Key> key_of(const SDL_Keysym& sym);

enum class PlatformKey { ProgramKey, FullScreen, SavePage, CopyText };
PlatformKey platform_key_of(const SDL_Keysym& sym);

// The program's keys that one event carries, in order.
std::vector<Key> program_keys_of(const SDL_Event& event);

}  // namespace kovir
