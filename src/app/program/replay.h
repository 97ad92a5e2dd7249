#pragma once
// A whole replay: the key script through the headless backend, then the screenshot and the
// tone file.

#include <string>

#include "app/program/front_door.h"

namespace kovir {

// A key file is at most this long; a longer one is refused.
inline constexpr std::size_t kMaxKeyFileBytes = 16U << 20;

// The key script in a file. Throws std::runtime_error for a folder, a file too long, or a read
// error at any point, so that a script is never cut short.
std::string read_key_file(const std::string& path);

// Checks the output paths, runs the script, then writes the screenshot and the tones file, each
// whole or not at all. Throws std::runtime_error (an output path with no folder, a bad key script,
// an unknown printer, a replay stopped at its time limit, a file that could not be written).
void replay(const std::string& script, const Options& options);

}  // namespace kovir
