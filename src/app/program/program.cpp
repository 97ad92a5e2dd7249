/*
 * Runs the screens in their fixed order on one set of records: the entry screens fill them,
 * generation works on them and the optimum screen shows the outcome. An observer, when there is
 * one, is told between the stages and may put its own view in front of the generation screens.
 */
#include "app/program/program.h"

#include "entry/areas_screen.h"
#include "entry/chart_screen.h"
#include "entry/plant_screen.h"
#include "generation/iterations.h"
#include "generation/run_observer.h"
#include "info/help_screen.h"
#include "info/title_screen.h"
#include "presentation/generation_screens.h"
#include "presentation/optimum_screen.h"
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
      // Thrown rather than returned, so that no later screen runs and the caller sees the reason.
      case PlantOutcome::Quit:
        throw ProgramEnd{EndReason::Quit};
      case PlantOutcome::Restart:
        records.reset();
        break;
    }
  }
}

// The chart is confirmed: the whole page is cleared and becomes the drawing region again.
void hand_over_to_generation(Machine& m) {
  m.page().remove_region();
  m.clear_screen();
}

}  // namespace

void run_program(Machine& m, Records& records) {
  run_program(m, records, nullptr);
}

void run_program(Machine& m, Records& records, RunObserver* observer) {
  start_up(m, records);
  title_screen(m);
  help_screen(m);
  enter_parameters(m, records);
  // The plant's measures and the department count must already be in the records, so this follows
  // the parameters screen.
  areas_screen(m,
               {.length = records.plant_length,
                .width = records.plant_width,
                .unit_square_side = records.unit_square_side},
               records.department_count, records.department_areas, records.unit_square_counts);
  chart_screen(m, records.closeness_value_chart, records.closeness_letter_chart,
               records.department_count);
  hand_over_to_generation(m);
  // Told only after all entries are complete and before generation starts.
  if (observer != nullptr) observer->problem_entered(records);
  GenerationScreens screens(m, records);
  // The observer gets the very value that generation receives, because the clock is read once per
  // call.
  const auto clock = [&m, observer] {
    const double seconds = m.clock_s();
    if (observer != nullptr) observer->layout_seeded(seconds);
    return seconds;
  };
  generate(records, m.random(), clock, observer != nullptr ? observer->watching(screens) : screens);
  if (observer != nullptr) observer->generation_done(records);
  optimum_screen(m, records);
}

}  // namespace kovir
