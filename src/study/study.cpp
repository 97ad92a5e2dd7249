/*
 * Runs the parts of a study in sequence over one set of records. The reach comes first because its
 * best order is the start for the sweep search and the flow search, and the exchange falls back on
 * it too. Without departments, only the rating threshold and the layouts per iteration are filled
 * in.
 */
#include "study/study.h"

#include "shell/numbers.h"

namespace kovir::study {

Study study_of(const Records& records, const Order& exchange_start, const Table<float>* flows,
               const Budget& budget) {
  Study study = study_before_exchange(records, flows, budget);
  add_exchange(study, records, exchange_start);
  return study;
}

Study study_before_exchange(const Records& records, const Table<float>* flows,
                            const Budget& budget) {
  Study study;
  study.minimum_rating = records.rating_thresholds[0];
  study.layouts_per_iteration = loop_last(records.layouts_per_iteration);
  Layouts layouts(records);
  if (layouts.departments() < 1) return study;
  study.reach = reach_of(records, layouts, budget.reach_layouts);
  study.sweep = sweep_best(layouts, study.reach.best_order, budget.sweep_work);
  std::vector<int> squares(static_cast<std::size_t>(layouts.departments()) + 1, 1);
  for (int d = 1; d <= layouts.departments(); ++d) {
    squares[static_cast<std::size_t>(d)] = layouts.squares_of(d);
  }
  study.bound = bound_of(records.closeness_value_chart, squares);
  if (flows != nullptr) {
    FlowScore score(layouts, *flows);
    study.flow = flow_best(score, study.reach.best_order, budget.flow_branches);
  }
  return study;
}

// Needs the records `study` was made from, and its reach already worked out when `exchange_start`
// is empty. It changes nothing but study.exchange, which keeps its defaults when there are no
// departments.
void add_exchange(Study& study, const Records& records, const Order& exchange_start) {
  Layouts layouts(records);
  if (layouts.departments() < 1) return;
  study.exchange =
      exchange_from(layouts, exchange_start.empty() ? study.reach.best_order : exchange_start);
}

}  // namespace kovir::study
