#pragma once
// What the run book is made from: the run's facts, the problem as confirmed, every layout built,
// and the figures taken from them (the best layout, the pairs that touch in a layout).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/records.h"
#include "study/study.h"

namespace kovir {

// One layout built, shown or not.
struct BookLayout {
  int iteration = 0;  // 1 to 3
  int number = 0;     // its number in the iteration
  float threshold = 0;
  float rating = 0;
  bool shown = false;
  bool printed = false;                // a printout of it reached its end
  std::vector<float> placement_order;  // of a shown layout: positions from 1
  // Of a shown layout: its departments' outlines (layout_paths) as the run showed it, shared by
  // every copy of the contents; where none, it is laid again from its placement order.
  // (Where made beside the run, they stand in its card.)
  std::shared_ptr<const std::string_view> paths;
  // Of a shown layout: its steps in short (worked_in_short) as worked out beside the run; where
  // none, they are worked out again from its seed.
  std::shared_ptr<const std::string> steps_in_short;
  // Of a shown layout: its card among the shown layouts (append_shown_card) as made beside the
  // run, from those outlines and its figures then, for a layout neither the best nor printed;
  // where none, it is made again.
  std::shared_ptr<const std::string> card;
  double seed_s = 0;  // the clock value it was seeded from
};

struct RunBookContents {
  std::string version;             // the program's
  std::string date;                // when the book was written
  std::string command;             // the command line the run came from
  std::string problem_file;        // the problem file it was opened from, if any
  std::vector<std::string> names;  // the departments' names, if any, from department 1
  std::string title = {};          // the problem file's title, author and notes, if any
  std::string author = {};
  std::string notes = {};
  // The records as they were when the chart was confirmed; none when the run ended before.
  std::optional<Records> problem;
  std::vector<BookLayout> layouts;        // every layout built, in the order built
  bool finished = false;                  // generation ran through its three iterations
  bool best_printed = false;              // the optimum screen printed the best layout
  std::vector<std::vector<float>> flows;  // the problem file's flows, a row a department, if any
  // The study of the problem but its exchange, where it was worked out beside the run; else the
  // book works it out.
  std::optional<study::Study> study_before_exchange = {};
};

// The best layout as the engine retains it: of the shown layouts, the last one whose rating is
// at least the best before it (starting from 0). Its index in `layouts`, or none.
std::optional<std::size_t> best_layout_index(const std::vector<BookLayout>& layouts);

// A pair of departments a < b that share a side in a layout, and what it adds to the rating:
// twice the value of its code (the rating counts each pair once and is doubled).
struct TouchingPair {
  int a = 0;
  int b = 0;
  float adds = 0;
};
std::vector<TouchingPair> touching_pairs(const Table<LayoutCell>& grid, GridSquares squares,
                                         const Table<float>& closeness_value_chart);

}  // namespace kovir
