#pragma once
// The printout of the layout in the layout grid: one letter per unit square ("■ " for an unused
// one) in strips of 40 grid columns, each closed by 80 dots, then the rating. The same text goes
// to the screen, paged in bands of 20 grid rows.

#include "shell/machine.h"
#include "shell/records.h"

namespace kovir {

// Returns when done, or at once when a cell finds the printer not ready (the partial screen copy
// and the printer's message then stay on the screen, and the job is dropped).
void print_layout(Machine& m, Records& records);

}  // namespace kovir
