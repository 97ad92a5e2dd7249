#pragma once
// The run book's section "How good is it?": the run's best against the method's reach, the
// sweep's best, the bound, the chance of each threshold, the exchanges from the run's best, the
// flow score where the problem has flows, and every shown layout worked out step by step.

#include <string>

#include "app/book/run_book_contents.h"

namespace kovir {

std::string study_section(const RunBookContents& contents);

}  // namespace kovir
