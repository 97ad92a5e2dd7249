#pragma once
// A whole replay: the key script through the headless backend, then the screenshot and the
// tone file.

#include <string>

#include "app/front_door.h"

namespace kovir {

// Throws std::runtime_error (a bad key script, an unwritable file, an unknown printer).
void replay(const std::string& script, const Options& options);

}  // namespace kovir
