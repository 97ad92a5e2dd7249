#pragma once
// The last screen: rings of coloured circles in the empty layout area until Space, then the
// best layout with its legend and rating, and the choice between printing it and quitting.

#include "shell/machine.h"
#include "shell/records.h"

namespace kovir {

// Ends the program (throws ProgramEnd) on Esc, or after the printout on Backspace.
[[noreturn]] void optimum_screen(Machine& m, Records& records);

// One ring of the opening animation: six numbers from the random source, 70 circles along an
// oval, each with a point at its centre, in layout-area coordinates.
void draw_ring(Machine& m);

}  // namespace kovir
