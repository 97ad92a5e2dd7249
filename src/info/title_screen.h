#pragma once
// The title screen: the name KOVIR in large light red block letters cut into small blocks by a
// light cyan grid, the trademark badge, and the title lines on blue bands. It waits for nothing.

#include "shell/machine.h"

namespace kovir {

// Draws on the page that the start-up filled with colour 11, in the default palette.
void title_screen(Machine& m);

// The block letters alone, cut by their grid, on a page filled with colour 11 (the window's
// icon is drawn from them).
void draw_block_letters(Page& page);

// The rectangle the block letters stand in.
inline constexpr PixelBox kLettersBox = {90, 60, 509, 100};
// The K with a margin of the page colour, as tall as it is wide when shown at 4:3.
inline constexpr PixelBox kLetterKSquare = {84, 53, 165, 107};

}  // namespace kovir
