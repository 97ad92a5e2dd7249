#pragma once
// The program-wide handling of printer failures. A printer that is not ready is told in a framed
// box and sets the printer-failure flag; the failed step is skipped. Any other failure flashes
// "ERROR ! - TURN OFF THE PC !" and the failed step is carried out again.

#include <functional>

#include "shell/machine.h"
#include "shell/records.h"

namespace kovir {

// Carries out one printing step under the handler.
void printer_step(Machine& m, Records& records, const std::function<void()>& step);

}  // namespace kovir
