#pragma once
// The fixed order of the screens, from start-up to the end.

#include "shell/machine.h"

namespace kovir {

struct Records;
class RunObserver;

// Runs the whole program on the machine, on records that the caller keeps so that they can be
// looked at after the end. Returns normally never: the end unwinds as ProgramEnd, which the
// session catches.
void run_program(Machine& m, Records& records);
// The same, watched by `observer` (null: not watched).
void run_program(Machine& m, Records& records, RunObserver* observer);

}  // namespace kovir
