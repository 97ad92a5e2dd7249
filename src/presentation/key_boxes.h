#pragma once
// The two key boxes of the layout screens, at rows 20 to 23 in columns 1 and 69.

#include <array>

#include "shell/machine.h"

namespace kovir {

using KeyBox = std::array<const char*, 4>;

inline constexpr KeyBox kPrintBox = {"╔═════════╗", "║<BackSpc>║", "║  Print  ║", "╚═════════╝"};
inline constexpr KeyBox kContinueBox = {"╔══════════╗", "║ <Enter>  ║", "║ Continue ║",
                                        "╚══════════╝"};
inline constexpr KeyBox kQuitBox = {"╔══════════╗", "║ <Escape> ║", "║   Quit   ║", "╚══════════╝"};

// In colour 15, each line followed by a line end.
void draw_key_boxes(Machine& m, const KeyBox& right);
// 11 blanks at column 1 and 12 at column 69 on each of rows 20 to 23.
void erase_key_boxes(Machine& m);
// The pixels of the cells that the key boxes and their erasing paint, on a page of `g`: those at
// column 1 and those at column 69.
std::array<PixelBox, 2> key_box_areas(const PageGeometry& g);

}  // namespace kovir
