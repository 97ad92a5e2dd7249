#pragma once
// The help and hints screen: three pages in the help panel below the title, then a menu in a
// growing red box: Space goes on, Backspace shows the pages again, Esc ends the program.

#include "shell/machine.h"

namespace kovir {

// Returns on Space at the menu; throws ProgramEnd on Esc.
void help_screen(Machine& m);

}  // namespace kovir
