#pragma once
// The title screen: the name KOVIR in large light red block letters cut into small blocks by a
// light cyan grid, the trademark badge, and the title lines on blue bands. It waits for nothing.

#include "shell/machine.h"

namespace kovir {

// Draws on the page that the start-up filled with colour 11, in the default palette.
void title_screen(Machine& m);

// The rectangle the block letters stand in.
inline constexpr PixelBox kLettersBox = {90, 60, 509, 100};

}  // namespace kovir
