#pragma once
// The study of a problem: how good its layouts can be. Beside the runs it leaves untouched: the
// method's reach, the sweep's best, a bound no layout can pass, improvement by exchange from a
// given order and, with a from-to chart of flows, the lowest flow score along the sweep.

#include <cstdint>
#include <optional>

#include "shell/records.h"
#include "study/bound.h"
#include "study/exchange.h"
#include "study/flows.h"
#include "study/reach.h"
#include "study/sweep_best.h"

namespace kovir::study {

// How far each part may go before it says what it left undone.
struct Budget {
  std::uint64_t reach_layouts = 1000000;  // layouts walked
  std::uint64_t sweep_work = 4000000000;  // squares laid by the branch and bound
  std::uint64_t flow_branches = 1000000;  // positions laid by the flows' branch and bound
};

// The budget of the study a run book or a run report holds, written at the end of a run.
inline constexpr Budget kInRunBudget{30000, 20000000, 200000};

struct Study {
  Reach reach;
  SweepBest sweep;
  Bound bound;
  Exchange exchange;
  std::optional<FlowBest> flow;
  // The problem's figures the book and the file put beside them.
  float minimum_rating = 0;
  int layouts_per_iteration = 0;
};

// `exchange_start` is the order the exchange starts from (the run's best); empty for the best
// order of the method's reach. `flows` is the from-to chart, when the problem has one.
Study study_of(const Records& records, const Order& exchange_start, const Table<float>* flows,
               const Budget& budget = {});

// The same in two parts: all of it but the exchange, which comes of the problem alone and can be
// worked out before a run has its best; then the exchange, added to it. Together they are
// study_of.
Study study_before_exchange(const Records& records, const Table<float>* flows,
                            const Budget& budget = {});
void add_exchange(Study& study, const Records& records, const Order& exchange_start);

}  // namespace kovir::study
