#pragma once
// Three iterations of the chosen number of layouts, with thresholds that rise to the best rating
// of the iterations before; the best layout and its rating are retained.

#include <functional>

#include "generation/generation_view.h"
#include "generation/sweep.h"
#include "shell/random.h"
#include "shell/records.h"

namespace kovir {

inline constexpr int kIterations = 3;

// One whole layout: placement order (re-seeded from the clock), sweep, rating. Leaves the layout
// in the layout grid and its rating in the records' total closeness rating.
float build_layout(Records& records, Random& random, double seconds_since_midnight,
                   SweepPath& path);

// Runs the three iterations. `clock_s` gives the time of day for each layout's re-seeding.
void generate(Records& records, Random& random, const std::function<double()>& clock_s,
              GenerationView& view);

}  // namespace kovir
