#pragma once
// The program-wide handling of printer failures. A printer that is not ready is told in a framed
// box and the failed step is skipped; any other failure flashes "ERROR ! - TURN OFF THE PC !"
// and the failed step is carried out again.

#include <functional>

#include "shell/machine.h"

namespace kovir {

enum class PrinterOutcome {
  Done,      // the step was carried out (perhaps after retries)
  NotReady,  // the printer is not ready: the box is shown and the step was skipped
};

// Carries out one printing step under the handler and tells what happened. The screen's cursor
// and colour are as they were before the step.
PrinterOutcome printer_step(Machine& m, const std::function<void()>& step);

}  // namespace kovir
