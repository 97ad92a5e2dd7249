#pragma once
// The fixed order of the screens, from start-up to the end.

#include "shell/machine.h"

namespace kovir {

// Runs the whole program on the machine. Returns normally never: the end unwinds as ProgramEnd,
// which the front door catches.
void run_program(Machine& m);

}  // namespace kovir
