#pragma once
// The run book's section "How good is it?": the run's best against the method's reach, the
// sweep's best, the bound, the chance of each threshold, the exchanges from the run's best, the
// flow score where the problem has flows, and every shown layout worked out step by step.

#include <string>

#include "app/book/run_book_contents.h"
#include "generation/selection.h"
#include "shell/random.h"

namespace kovir {

std::string study_section(const RunBookContents& contents);

// The steps in short of the layout the selection builds on `records` from the clock value
// `seed_s`, as the section writes them for a shown layout; `random`, of the kind the run uses,
// is re-seeded.
std::string worked_in_short(const Records& records, const LevelPartners& partners, Random& random,
                            double seed_s);

}  // namespace kovir
