#pragma once
// A layout worked out as a student works it by hand: for each position the department the
// selection chose and why (a level with a placed department, or a draw of the random source),
// then the squares the sweep fills with each department. The steps are told by the engine's own
// selection as it chooses, from the same seed as the layout's.

#include <string>
#include <vector>

#include "generation/selection.h"
#include "shell/random.h"
#include "shell/records.h"
#include "study/layouts.h"

namespace kovir::study {

struct Draw {
  float r = 0;
  int department = 0;
  bool placed_already = false;  // drawn again
};

struct ChoiceStep {
  int position = 0;
  int department = 0;
  int level = 0;  // 1 (A) to 6 (X) when a level found it, 0 when drawn
  int with_placed = 0;
  std::vector<Draw> draws;  // the draws that chose it, the last one the choice
};

struct FillStep {
  int department = 0;
  int first_square = 0;  // on the path, counted from 1
  int squares = 0;
  GridSpot first;  // its first and last square in the grid
  GridSpot last;
};

struct WorkedLayout {
  std::vector<ChoiceStep> choices;
  std::vector<FillStep> fill;
  Order order;
};

// The layout the selection builds when the random source is seeded from `seconds_since_midnight`.
// `random` is a source of the kind the run uses; it is re-seeded.
WorkedLayout worked_layout(const Records& records, const LevelPartners& partners, Random& random,
                           double seconds_since_midnight);
// The fill of an order along the path.
std::vector<FillStep> fill_of(Layouts& layouts, const Order& order);

// "drawn at random: r = 0.613 → 5", "A with placed department 2": why a step chose its
// department.
std::string reason_text(const ChoiceStep& step);
// The same at the end of `text`.
void append_reason(std::string& text, const ChoiceStep& step);

// The order the steps give, checking each as a student would: every level step against the
// levels, every draw against its r; empty when a step does not follow.
Order replay_steps(const std::vector<ChoiceStep>& choices, const LevelPartners& partners,
                   int departments);

}  // namespace kovir::study
