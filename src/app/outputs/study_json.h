#pragma once
// The study of a problem as JSON, for `--study FILE` and the run report's `study` line, and a
// layout's worked selection steps for the report's layout lines. docs/study.md describes it.

#include <future>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "study/study.h"
#include "study/worked_steps.h"

namespace kovir {

nlohmann::ordered_json study_json(const study::Study& study);
// Each position's choice: {"position", "department", "why", and "level" and "with" or "draws"}.
nlohmann::ordered_json selection_json(const std::vector<study::ChoiceStep>& choices);

// The selection's steps of the layout seeded from `seed_s`, for a report's layout line.
nlohmann::ordered_json selection_steps(const Records& records, double seed_s);
// The report's study line: the study of the problem in `records` at the end of generation, the
// exchange from their best layout.
nlohmann::ordered_json study_line(const Records& records,
                                  const std::vector<std::vector<float>>& flows);

// The study of the problem in the run's records (its budget the run's), all of it but the
// exchange worked out while the run goes on, on a thread of its own, from the problem as
// generation begins (which generation leaves as it is); where no thread can be had, or the
// problem is not the one begun with, all of it when asked. For the report and the run book.
class StudyBeside {
 public:
  StudyBeside() = default;
  StudyBeside(const StudyBeside&) = delete;
  StudyBeside& operator=(const StudyBeside&) = delete;
  ~StudyBeside();

  void begin(const Records& records, const std::vector<std::vector<float>>& flows);
  // The study but its exchange, of the problem in `records` with `flows`.
  study::Study before_exchange(const Records& records,
                               const std::vector<std::vector<float>>& flows);
  // The study line at the end of generation, as study_line makes it.
  nlohmann::ordered_json line(const Records& records, const std::vector<std::vector<float>>& flows);

 private:
  Records begun_;
  std::vector<std::vector<float>> begun_flows_;
  std::future<study::Study> study_;
  std::optional<study::Study> done_;  // the begun study, once it has ended
};

// The from-to chart of flows as the study takes it (departments from 1), or none.
std::optional<Table<float>> flows_table(const std::vector<std::vector<float>>& flows);

}  // namespace kovir
