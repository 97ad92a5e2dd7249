/*
 * Turns a worked study into ordered JSON and works that study out either when asked or on a thread
 * beside the run. StudyBeside::begin copies the problem and starts the work; line() joins it at
 * the end and uses its result if the problem asked about is still the same, or works everything
 * out anew. Both routes meet in line_of, which adds the exchange, the part that has to wait for
 * the run's best layout. The JSON functions keep no state; StudyBeside holds the copied problem,
 * the pending study and the finished one.
 */
#include "app/outputs/study_json.h"

#include <cmath>
#include <string>
#include <system_error>

#include "app/outputs/json_numbers.h"
#include "generation/selection.h"
#include "shell/random.h"

namespace kovir {

namespace {
using Json = nlohmann::ordered_json;

// The list begins as an array, so an empty order is written as [] and not as null.
Json order_json(const study::Order& order) {
  Json list = Json::array();
  for (const int d : order) list.push_back(d);
  return list;
}

Json reach_json(const study::Study& s) {
  const study::Reach& r = s.reach;
  Json distribution = Json::array();
  // The distribution is written from its last entry to its first, the reverse of how the study
  // holds it.
  for (auto it = r.distribution.rbegin(); it != r.distribution.rend(); ++it) {
    distribution.push_back({{"rating", json_number(it->first)}, {"chance", it->second}});
  }
  return {
      {"layouts", r.layouts},
      {"exact", r.exact},
      {"covered", r.covered},
      {"best_rating", json_number(r.best_rating)},
      {"best_order", order_json(r.best_order)},
      {"distribution", distribution},
      {"minimum_rating", json_number(s.minimum_rating)},
      {"pass_chance", study::chance_at_least(r, s.minimum_rating)},
      {"layouts_per_iteration", s.layouts_per_iteration},
      {"iteration_pass_chance", study::chance_in(r, s.minimum_rating, s.layouts_per_iteration)},
  };
}

Json exchange_json(const study::Exchange& e) {
  Json steps = Json::array();
  for (const study::ExchangeStep& step : e.steps) {
    // The inner braces hold two plain values, not key and value pairs, so they become an array of
    // two; the outer braces become an object.
    steps.push_back({{"exchanged", {step.first, step.second}},
                     {"rating", json_number(step.rating)},
                     {"order", order_json(step.order)}});
  }
  return {{"start_order", order_json(e.start)},
          {"start_rating", json_number(e.start_rating)},
          {"steps", steps}};
}
}  // namespace

Json study_json(const study::Study& s) {
  Json json = {
      {"reach", reach_json(s)},
      {"sweep",
       {{"best_rating", json_number(s.sweep.best_rating)},
        {"order", order_json(s.sweep.order)},
        {"proven", s.sweep.proven}}},
      {"bound", json_number(s.bound.rating)},
      {"bound_by",
       {{"planarity", json_number(s.bound.planar_rating)},
        {"sides", json_number(s.bound.sides_rating)}}},
      {"exchange", exchange_json(s.exchange)},
  };
  // Without flows the key is left out altogether rather than written as null, so a reader has to
  // test for it.
  if (s.flow) {
    json["flow"] = {{"best_score", json_number(s.flow->best_score)},
                    {"order", order_json(s.flow->order)},
                    {"proven", s.flow->proven}};
  }
  return json;
}

Json selection_json(const std::vector<study::ChoiceStep>& choices) {
  Json steps = Json::array();
  for (const study::ChoiceStep& c : choices) {
    Json step = {
        {"position", c.position}, {"department", c.department}, {"why", study::reason_text(c)}};
    // Level 0 marks a department that was drawn at random: such a step lists its draws, and any
    // other step gives its closeness letter and the placed department it goes with.
    if (c.level != 0) {
      // A bare char would go into the JSON as a number, hence the string of one character.
      step["level"] = std::string(1, kClosenessLetters[static_cast<std::size_t>(c.level)]);
      step["with"] = c.with_placed;
    } else {
      Json draws = Json::array();
      for (const study::Draw& d : c.draws) {
        draws.push_back({{"r", d.r}, {"department", d.department}, {"placed", d.placed_already}});
      }
      step["draws"] = draws;
    }
    steps.push_back(step);
  }
  return steps;
}

Json selection_steps(const Records& records, double seed_s) {
  // The steps are worked again from the seed with a generator of their own, so the caller hands
  // over none of the run's.
  ProgramRandom random;
  return selection_json(
      study::worked_layout(records, level_partners(records), random, seed_s).choices);
}

namespace {
// The study line of a study whose exchange starts from the records' best layout.
Json line_of(study::Study& s, const Records& records) {
  const study::Order start = study::Layouts(records).order_of_grid(records.best_layout);
  // The exchange has to be in the study before study_json reads it below.
  study::add_exchange(s, records, start);
  // The object keeps the order of insertion, so the type stays the line's first field.
  Json line = {{"type", "study"}};
  const Json figures = study_json(s);
  for (const auto& [key, value] : figures.items()) line[key] = value;
  return line;
}

// Whether two records hold the same problem, as far as the study takes it in.
bool same_problem(const Records& a, const Records& b) {
  const auto same_table = [](const auto& x, const auto& y) {
    if (x.last_row() != y.last_row() || x.last_column() != y.last_column()) return false;
    for (int i = 0; i <= x.last_row(); ++i) {
      for (int j = 0; j <= x.last_column(); ++j) {
        if (!(x(i, j) == y(i, j))) return false;
      }
    }
    return true;
  };
  // Only threshold 0, the minimum rating, is compared, and of the layout grid only its size, as
  // its squares are no part of the problem.
  return a.grid_columns == b.grid_columns && a.grid_rows == b.grid_rows &&
         a.department_count == b.department_count &&
         a.minimum_degree_rank == b.minimum_degree_rank &&
         a.closeness_value_table == b.closeness_value_table &&
         a.rating_thresholds[0] == b.rating_thresholds[0] &&
         a.layouts_per_iteration == b.layouts_per_iteration &&
         a.unit_square_counts == b.unit_square_counts &&
         a.layout_grid.last_row() == b.layout_grid.last_row() &&
         a.layout_grid.last_column() == b.layout_grid.last_column() &&
         same_table(a.closeness_value_chart, b.closeness_value_chart);
}

study::Study study_before_exchange(const Records& records,
                                   const std::vector<std::vector<float>>& flows) {
  const std::optional<Table<float>> chart = flows_table(flows);
  // The thread and the work done when asked both come through here, so they share one budget.
  return study::study_before_exchange(records, chart ? &*chart : nullptr, study::kInRunBudget);
}
}  // namespace

Json study_line(const Records& records, const std::vector<std::vector<float>>& flows) {
  study::Study s = study_before_exchange(records, flows);
  return line_of(s, records);
}

StudyBeside::~StudyBeside() {
  // A run that ends before its study line waits for the study to end (the thread holds nothing
  // of the run's).
  if (study_.valid()) study_.wait();
}

void StudyBeside::begin(const Records& records, const std::vector<std::vector<float>>& flows) {
  // A task still running reads begun_ and begun_flows_, so it has to end before they are
  // overwritten.
  if (study_.valid()) study_.wait();
  study_ = {};
  done_.reset();
  begun_ = records;
  begun_flows_ = flows;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // The browser's page has no threads, and its std::async does not come back: the study is
  // worked out at the end.
  return;
#endif
  try {
    // The launch policy asks for a real thread; the default one might put the work off until
    // get(). The task reads the members through this, which is why the object is neither copied
    // nor moved.
    study_ = std::async(std::launch::async,
                        [this] { return study_before_exchange(begun_, begun_flows_); });
  } catch (const std::system_error&) {
    // No thread to be had: the study is worked out when asked.
  }
}

study::Study StudyBeside::before_exchange(const Records& records,
                                          const std::vector<std::vector<float>>& flows) {
  // get() waits for the thread and empties the future, so the result is kept in done_ for a second
  // caller.
  if (study_.valid()) done_ = study_.get();
  if (done_ && same_problem(begun_, records) && begun_flows_ == flows) return *done_;
  return study_before_exchange(records, flows);
}

Json StudyBeside::line(const Records& records, const std::vector<std::vector<float>>& flows) {
  // This is a copy: line_of adds an exchange to it, and done_ stays without one.
  study::Study s = before_exchange(records, flows);
  return line_of(s, records);
}

std::optional<Table<float>> flows_table(const std::vector<std::vector<float>>& flows) {
  if (flows.empty()) return std::nullopt;
  const int n = static_cast<int>(flows.size());
  Table<float> table(n, n);
  for (int a = 1; a <= n; ++a) {
    const auto& row = flows[static_cast<std::size_t>(a - 1)];
    for (int b = 1; b <= n && b <= static_cast<int>(row.size()); ++b) {
      // The study counts departments from 1, so flows[0][2] goes to (1, 3). Numbers beyond column
      // n are dropped, and a short row leaves its last cells as the table began them.
      table(a, b) = row[static_cast<std::size_t>(b - 1)];
    }
  }
  return table;
}

}  // namespace kovir
