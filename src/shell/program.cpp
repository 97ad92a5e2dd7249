#include "shell/program.h"

#include "entry/plant_screen.h"
#include "shell/program_end.h"
#include "shell/records.h"

namespace kovir {

namespace {

void start_up(Machine& m, Records& records) {
  m.page().remove_region();
  m.clear_screen();
  records.reset();
  m.set_mode(PageMode::Large);
  m.page().fill_box(0, 0, 650, 380, 11);
}

// The parameters screen until Enter; Backspace at its closing prompt starts it again with every
// value reset, over the same page.
void enter_parameters(Machine& m, Records& records) {
  while (true) {
    switch (plant_screen(m, records)) {
      case PlantOutcome::GoOn:
        return;
      case PlantOutcome::Quit:
        throw ProgramEnd{EndReason::Quit};
      case PlantOutcome::Restart:
        records.reset();
        break;
    }
  }
}

}  // namespace

void run_program(Machine& m) {
  Records records;
  start_up(m, records);
  enter_parameters(m, records);
  throw ProgramEnd{EndReason::Quit};
}

}  // namespace kovir
