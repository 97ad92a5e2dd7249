#pragma once
// The end of the program unwinds as this one exception, caught by the front door.

namespace kovir {

enum class EndReason {
  Quit,          // Esc on a menu: the program's own end
  WindowClosed,  // the window's close button
  ScriptDone,    // the replay's key script ran out while the program waits for a key
  Signalled,     // SIGINT or SIGTERM: the program ends with status 128 + the signal
};

struct ProgramEnd {
  EndReason reason = EndReason::Quit;
  int signal = 0;  // with Signalled: which
};

}  // namespace kovir
