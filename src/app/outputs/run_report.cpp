#include "app/outputs/run_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "app/outputs/counting_printer.h"
#include "app/outputs/json_numbers.h"
#include "app/outputs/study_json.h"
#include "generation/iterations.h"
#include "generation/rating.h"
#include "generation/selection.h"
#include "shell/numbers.h"
#include "shell/random.h"
#include "study/worked_steps.h"

namespace kovir {

namespace {
using Json = nlohmann::ordered_json;

Json numbers_from_1(const std::vector<float>& values, int last) {
  Json list = Json::array();
  for (int d = 1; d <= last && d < static_cast<int>(values.size()); ++d) {
    list.push_back(json_number(values[static_cast<std::size_t>(d)]));
  }
  return list;
}

std::string letter_of(int department_or_iteration) {
  return std::string(1, static_cast<char>(64 + department_or_iteration));
}

Json grid_rows(const Table<LayoutCell>& grid, const Records& r) {
  Json rows = Json::array();
  const GridSquares squares = r.grid_squares();
  for (int i = 1; i <= squares.rows; ++i) {
    std::string row;
    for (int j = 1; j <= squares.columns; ++j) {
      const int d = grid(i, j);
      row += d == 0 ? std::string("■") : letter_of(d);
    }
    rows.push_back(row);
  }
  return rows;
}

// The pairs of departments that share a side somewhere in the grid.
MetPairs met_in(const Table<LayoutCell>& grid, const Records& r) {
  const GridSquares squares = r.grid_squares();
  MetPairs met;
  for (int i = 1; i <= squares.rows; ++i) {
    for (int j = 1; j <= squares.columns; ++j) {
      if (j > 1 && grid(i, j) != grid(i, j - 1)) met.note(grid(i, j), grid(i, j - 1));
      if (i > 1 && grid(i, j) != grid(i - 1, j)) met.note(grid(i, j), grid(i - 1, j));
    }
  }
  return met;
}

// Where the text of pair p < q stands among the pairs' texts.
std::size_t pair_index(int p, int q) {
  return static_cast<std::size_t>(p) * 16 + static_cast<std::size_t>(q);
}

// A touching pair p < q as the report writes it: its departments, its code and what it adds to
// the rating, its closeness value doubled.
Json touching_pair(const Records& r, int p, int q) {
  return {
      {"departments", {letter_of(p), letter_of(q)}},
      {"code", r.closeness_letter_chart(p - 1, q - 2)},
      {"adds", json_number(2 * r.closeness_value_chart(p, q))},
  };
}

// A whole number's digits.
void append_integer(std::string& text, long long value) {
  if (value >= 0 && value < 10) {  // most of a line's numbers
    text += static_cast<char>('0' + value);
    return;
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

// A double as the JSON library writes it: its shortest text that reads back the same, by the
// library's own writing, or null when it is not finite.
void append_double(std::string& text, double value) {
  if (!std::isfinite(value)) {
    text += "null";
    return;
  }
  char digits[64];
  text.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, value));
}

// A number as json_number() makes it and the JSON library writes it.
void append_number(std::string& text, float value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15F) {
    append_integer(text, static_cast<long long>(value));
  } else {
    append_double(text, static_cast<double>(value));
  }
}

// The selection's steps of a layout as selection_steps() writes them. The reasons are made of
// letters, digits, blanks, "=.,():" and the arrow, which a JSON string holds as they are.
void append_selection(std::string& text, const std::vector<study::ChoiceStep>& choices) {
  text += '[';
  for (std::size_t k = 0; k < choices.size(); ++k) {
    const study::ChoiceStep& c = choices[k];
    if (k > 0) text += ',';
    text += "{\"position\":";
    append_integer(text, c.position);
    text += ",\"department\":";
    append_integer(text, c.department);
    text += ",\"why\":\"";
    study::append_reason(text, c);
    text += '"';
    if (c.level != 0) {
      text += ",\"level\":\"";
      text += kClosenessLetters[static_cast<std::size_t>(c.level)];
      text += "\",\"with\":";
      append_integer(text, c.with_placed);
    } else {
      text += ",\"draws\":[";
      for (std::size_t j = 0; j < c.draws.size(); ++j) {
        const study::Draw& d = c.draws[j];
        if (j > 0) text += ',';
        text += "{\"r\":";
        append_double(text, static_cast<double>(d.r));
        text += ",\"department\":";
        append_integer(text, d.department);
        text += d.placed_already ? ",\"placed\":true}" : ",\"placed\":false}";
      }
      text += ']';
    }
    text += '}';
  }
  text += ']';
}

// The members of a JSON line, written as the JSON library writes them (no blanks), in order.
class JsonLine {
 public:
  // The line goes on at the end of `text`.
  explicit JsonLine(std::string& text) : text_(text), start_(text.size()) { text_ += '{'; }
  // `json` is the member's value as JSON text.
  JsonLine& raw(std::string_view name, std::string_view json) {
    if (text_.size() > start_ + 1) text_ += ',';
    text_ += '"';
    text_ += name;
    text_ += "\":";
    text_ += json;
    return *this;
  }
  JsonLine& value(std::string_view name, const Json& json) {
    return raw(name, json.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  // A text of letters and digits alone, which JSON holds as it is.
  JsonLine& plain_text(std::string_view name, std::string_view text) {
    raw(name, "\"");
    text_ += text;
    text_ += '"';
    return *this;
  }
  JsonLine& real(std::string_view name, double value) {
    raw(name, "");
    append_double(text_, value);
    return *this;
  }
  JsonLine& number(std::string_view name, float value) {
    raw(name, "");
    append_number(text_, value);
    return *this;
  }
  JsonLine& integer(std::string_view name, long long value) {
    raw(name, "");
    append_integer(text_, value);
    return *this;
  }
  JsonLine& boolean(std::string_view name, bool value) {
    return raw(name, value ? "true" : "false");
  }
  // The line's end.
  void end() { text_ += "}\n"; }

 private:
  std::string& text_;
  std::size_t start_;
};

std::string degree_letter(float rank) {
  const int k = nearest_index(rank);
  return k >= 1 && k <= 6 ? std::string(1, kClosenessLetters[static_cast<std::size_t>(k)]) : "";
}

// The local date and time in ISO 8601, with the offset from UTC: 2024-05-17T14:03:09+02:00.
std::string local_date_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) {
    return "";
  }
  std::string date_time = text;
  date_time.insert(date_time.size() - 2, ":");  // +0200 -> +02:00
  return date_time;
}

Json run_line(const RunFacts& facts) {
  Json options = Json::object();
  for (const auto& [name, value] : facts.options) options[name] = value;
  Json line = {
      {"type", "run"},
      {"program", facts.program},
      {"version", facts.version},
      {"started", local_date_time()},
      {"printer", facts.printer},
      {"options", options},
  };
  // What the problem file says of itself, where it says it.
  for (const auto& [name, value] :
       {std::pair{"title", &facts.title}, {"author", &facts.author}, {"notes", &facts.notes}}) {
    if (!value->empty()) line[name] = *value;
  }
  return line;
}

}  // namespace

RunReport::File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

RunReport::RunReport(const std::string& path, const RunFacts& facts) : path_(path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw ReportError(errno == EEXIST ? path + " exists already: a report needs a new file"
                                      : "cannot create " + path + ": " + std::strerror(errno));
  }
  file_ = std::make_unique<File>(fd);
  writer_ = std::make_unique<LineWriter>(fd, 0);
  writer_->add(run_line(facts).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
  writer_->settle();
  if (const std::optional<LineWriter::Stopped> stopped = writer_->stopped()) {
    writer_.reset();
    file_.reset();
    ::unlink(path.c_str());
    throw ReportError("cannot write the report " + path + ": " + std::strerror(stopped->error));
  }
}

RunReport::~RunReport() = default;

Printer& RunReport::watching_printer(Printer& printer) {
  printer_ = std::make_unique<CountingPrinter>(printer);
  return *printer_;
}

const std::optional<std::string>& RunReport::failure() const {
  settle();
  return failure_;
}

void RunReport::settle() const {
  if (!writer_ || failure_) return;
  writer_->settle();
  note_stopped();
}

void RunReport::note_stopped() const {
  if (!writer_ || failure_) return;
  const std::optional<LineWriter::Stopped> stopped = writer_->stopped();
  if (!stopped) return;
  // Nothing more is written: the file ends at its last whole line.
  failure_ =
      "the report " + path_ + " could not be written: " + std::strerror(stopped->error) +
      (stopped->cut_short ? "; its last line is cut short" : "; it ends at its last whole line");
  if (told_) told_(*failure_);
}

void RunReport::line(const Json& json) {
  // A path or a queue name need not be UTF-8: a byte that is not stands as U+FFFD.
  line(json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

void RunReport::line(const std::string& text) {
  if (!writer_ || failure_) return;
  writer_->add(text);
  note_stopped();
}

void RunReport::problem_entered(const Records& r) {
  records_ = &r;
  const int n = r.departments();
  Json letters = Json::array();
  for (int d = 1; d <= n; ++d) letters.push_back(letter_of(d));
  Json codes = Json::array();
  for (int a = 1; a < n; ++a) {
    Json row = Json::array();
    for (int b = a + 1; b <= n; ++b) row.push_back(r.closeness_letter_chart(a - 1, b - 2));
    codes.push_back(row);
  }
  Json problem = {
      {"type", "problem"},
      {"plant_length", json_number(r.plant_length)},
      {"plant_width", json_number(r.plant_width)},
      {"unit_square_side", json_number(r.unit_square_side)},
      {"grid_columns", json_number(r.grid_columns)},
      {"grid_rows", json_number(r.grid_rows)},
      {"department_count", json_number(r.department_count)},
      {"department_letters", letters},
      {"minimum_degree", degree_letter(r.minimum_degree_rank)},
      {"minimum_rating", json_number(r.rating_thresholds[0])},
      {"layouts_per_iteration", json_number(r.layouts_per_iteration)},
      {"department_areas", numbers_from_1(r.department_areas, n)},
      {"unit_square_counts", numbers_from_1(r.unit_square_counts, n)},
      {"closeness_codes", codes},
  };
  line(problem);
  settle();  // the problem stands in the file before generation, however long it waits
  // The pairs' texts, the same for every layout.
  pair_texts_.assign(std::size_t{16} * 16, std::string());
  for (int p = 1; p < n && p < 16; ++p) {
    for (int q = p + 1; q <= n && q < 16; ++q) {
      pair_texts_[pair_index(p, q)] = touching_pair(r, p, q).dump();
    }
  }
  grid_text_.reset();
  grid_text_tried_ = false;
  grid_text_made_ = false;
  making_.reset();
}

GenerationView& RunReport::watching(GenerationView& screens) {
  screens_ = &screens;
  return *this;
}

void RunReport::layout_seeded(double seconds_since_midnight) {
  if (building_) building_->seed_s = seconds_since_midnight;
}

void RunReport::prepare() {
  // The problem stands as generation begins: its study goes on beside the run.
  if (records_ != nullptr && writer_ && !failure_) {
    study_ = std::make_shared<StudyBeside>();
    study_->begin(*records_, flows_);
  }
  screens_->prepare();
}

void RunReport::header(int layout, int iteration) {
  layout_line();
  Building b;
  b.iteration = iteration;
  b.layout = layout;
  if (records_ != nullptr && iteration >= 1 && iteration <= 3) {
    b.threshold = records_->rating_thresholds[static_cast<std::size_t>(iteration - 1)];
  }
  building_ = b;
  try {
    screens_->header(layout, iteration);
  } catch (...) {
    settle();  // the run ends here: its lines are in the file
    throw;
  }
}

void RunReport::show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) {
  if (building_ && records_ != nullptr) {
    Building& b = *building_;
    b.shown = true;
    if (!b.built) {
      // Not told as built: a shown layout is still in the records, as the engine built it.
      b.built = Built{records_->placement_order, rating, met_in(records_->layout_grid, *records_),
                      grid_rows(records_->layout_grid, *records_).dump()};
    }
    // Of two layouts with the same rating the later one is kept, so a shown layout with the
    // best rating so far has just become the best.
    b.best = rating == records_->best_rating;
  }
  const int printed_before = printer_ ? printer_->printed() : 0;
  try {
    screens_->show(layout, iteration, rating, grid);
  } catch (...) {
    // The window closed on this layout: its line is not lost.
    if (building_ && printer_) building_->printed = printer_->printed() > printed_before;
    layout_line();
    settle();
    throw;
  }
  if (building_ && printer_) building_->printed = printer_->printed() > printed_before;
}

void RunReport::iteration_done(int iteration, float best_rating) {
  layout_line();
  try {
    screens_->iteration_done(iteration, best_rating);
  } catch (...) {
    settle();
    throw;
  }
}

// What the run has of the layout is kept: its order, rating and touching pairs, and its grid
// only where it does not lay into the grid text.
void RunReport::built(int layout, int iteration, const Records& records, LayoutMaker& maker) {
  if (building_ && records_ != nullptr) {
    Built b{records.placement_order, records.total_closeness_rating, maker.touching(), {}};
    if (!lays_into_grid_text(b.placement_order)) {
      Table<LayoutCell> grid = records.layout_grid;
      maker.lay(records, grid);
      b.grid = grid_rows(grid, records).dump();
    }
    building_->built = std::move(b);
  }
  screens_->built(layout, iteration, records, maker);
}

bool RunReport::make_grid_text(const Records& r) {
  const std::vector<GridSpot> path = sweep_path(r.grid_columns, r.grid_rows);
  std::vector<DepartmentRun> runs;
  department_runs(r.placement_order, r.unit_square_counts, r.departments(), path.size(), runs);
  std::size_t laid = 0;
  for (const DepartmentRun& run : runs) laid += static_cast<std::size_t>(run.squares);
  const GridSquares squares = r.grid_squares();
  const Table<LayoutCell>& grid = r.layout_grid;
  // The squares laid, and where each stands in the text.
  const auto index_of = [&grid](int row, int column) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns()) +
           static_cast<std::size_t>(column);
  };
  std::vector<std::int32_t> at(index_of(grid.last_row() + 1, 0), -1);
  for (std::size_t k = 0; k < laid; ++k) at[index_of(path[k].row, path[k].column)] = 0;
  GridText g;
  g.text = "[";
  for (int i = 1; i <= squares.rows; ++i) {
    if (i > 1) g.text += ',';
    g.text += '"';
    for (int j = 1; j <= squares.columns; ++j) {
      std::int32_t& place = at[index_of(i, j)];
      const int d = grid(i, j);
      if (place == 0) {
        place = static_cast<std::int32_t>(g.text.size());
        g.text += 'A';
      } else if (d == 0) {
        g.text += "■";
      } else if (d <= 26) {
        g.text += static_cast<char>(64 + d);
      } else {
        return false;  // not a letter
      }
    }
    g.text += '"';
  }
  g.text += ']';
  std::vector<std::int32_t> offsets(laid);
  for (std::size_t k = 0; k < laid; ++k) offsets[k] = at[index_of(path[k].row, path[k].column)];
  g.path_squares = path.size();
  g.laid = laid;
  g.path = std::make_unique<SweepPath>(offsets);
  for (int d = 1; d <= 26; ++d)
    g.letters[static_cast<std::size_t>(d)] = static_cast<LayoutCell>(64 + d);
  grid_path_squares_ = g.path_squares;
  grid_laid_ = g.laid;
  // What an order of every department once lays: each department's run, up to the path's end.
  std::size_t every_department = 0;
  for (int d = 1; d <= r.departments(); ++d) {
    every_department +=
        static_cast<std::size_t>(run_squares(r.unit_square_counts[static_cast<std::size_t>(d)]));
  }
  every_department_lays_ = r.departments() <= 26 && std::min(every_department, path.size()) == laid;
  grid_text_made_ = true;
  grid_text_ = std::move(g);
  making_.reset();  // the lines from here on are made with it
  return true;
}

bool RunReport::lays_into_grid_text(const std::vector<float>& order) {
  if (records_ == nullptr) return false;
  if (!grid_text_tried_) {
    grid_text_tried_ = true;
    make_grid_text(*records_);
  }
  if (!grid_text_made_) return false;
  // An order of every department once lays as many squares as any other such order: whether they
  // are those of the grid text is known.
  const int n = records_->departments();
  if (n <= 26 && static_cast<int>(order.size()) > n) {
    std::uint32_t seen = 0;
    for (int position = 1; position <= n; ++position) {
      const int d = nearest_index(order[static_cast<std::size_t>(position)]);
      if (d < 1 || d > n) break;
      seen |= std::uint32_t{1} << d;
    }
    if (seen == ((std::uint32_t{1} << (n + 1)) - 2)) return every_department_lays_;
  }
  // Every layout lays the same squares, each a department's letter.
  std::vector<DepartmentRun>& runs = runs_;
  department_runs(order, records_->unit_square_counts, records_->departments(), grid_path_squares_,
                  runs);
  std::size_t laid = 0;
  for (const DepartmentRun& run : runs) {
    if (run.department < 1 || run.department > 26) return false;
    laid += static_cast<std::size_t>(run.squares);
  }
  return laid == grid_laid_;
}

// A layout that was not shown is built and laid again, on a copy of the records as they stand
// between two layouts, from the clock value it was seeded from: the engine lays the grid only
// for a shown layout and keeps no placement order once the next layout begins, and building
// from the same problem and seed gives the same layout.
RunReport::Built RunReport::built_again(double seed_s) const {
  Records copy = *records_;
  LayoutMaker maker(copy);
  ProgramRandom random;
  const float rating = maker.build(copy, random, seed_s);
  maker.lay(copy, copy.layout_grid);
  return Built{copy.placement_order, rating, met_in(copy.layout_grid, copy),
               grid_rows(copy.layout_grid, copy).dump()};
}

void RunReport::layout_line() {
  if (!building_ || records_ == nullptr || !building_->seed_s) {
    building_.reset();
    return;
  }
  Building b = std::move(*building_);
  building_.reset();
  if (b.best) best_ = {b.iteration, b.layout};
  if (!writer_ || failure_) return;
  if (!b.built) b.built = built_again(*b.seed_s);
  if (!making_) {
    making_ = std::make_shared<LineMaking>();
    making_->problem = *records_;
    making_->grid_text = std::move(grid_text_);
    grid_text_.reset();
    making_->pair_texts = pair_texts_;
    making_->partners = level_partners(*records_);
  }
  // The line is made on the writer's thread, from what the run has of the layout.
  writer_->add_making(
      [making = making_, b = std::move(b)](std::string& text) { making->line(b, text); });
  note_stopped();
}

std::unique_ptr<SweepPath> RunReport::LineMaking::take_path() {
  {
    const std::lock_guard<std::mutex> lock(paths_mutex_);
    if (!paths_.empty()) {
      std::unique_ptr<SweepPath> path = std::move(paths_.back());
      paths_.pop_back();
      return path;
    }
  }
  return std::make_unique<SweepPath>(*grid_text->path);
}

void RunReport::LineMaking::give_back(std::unique_ptr<SweepPath> path) {
  const std::lock_guard<std::mutex> lock(paths_mutex_);
  paths_.push_back(std::move(path));
}

void RunReport::LineMaking::line(const Building& b, std::string& text) {
  const Built& built = *b.built;
  const Records& r = problem;
  const int n = r.departments();
  JsonLine json(text);
  json.raw("type", "\"layout\"")
      .plain_text("iteration", letter_of(b.iteration))
      .integer("layout", b.layout)
      .number("threshold", b.threshold)
      .real("seed_clock_s", *b.seed_s)
      .raw("placement_order", "[");
  for (int k = 1; k <= n && k < static_cast<int>(built.placement_order.size()); ++k) {
    if (k > 1) text += ',';
    append_number(text, built.placement_order[static_cast<std::size_t>(k)]);
  }
  text += ']';
  json.number("rating", built.rating)
      .boolean("shown", b.shown)
      .boolean("printed", b.printed)
      .boolean("best", b.best);
  if (built.grid) {
    json.raw("grid", *built.grid);
  } else {
    // The grid text, laid where it stands in the line.
    json.raw("grid", "");
    const std::size_t at = text.size();
    text += grid_text->text;
    std::unique_ptr<SweepPath> path = take_path();
    path->lay(built.placement_order, r.unit_square_counts, n,
              reinterpret_cast<LayoutCell*>(text.data() + at), grid_text->letters);
    give_back(std::move(path));
  }
  // Every pair that touches, in increasing department order.
  json.raw("touching", "[");
  bool first = true;
  for (int p = 1; p < n && p < 16; ++p) {
    for (int q = p + 1; q <= n && q < 16; ++q) {
      if (!built.touching.has(p, q)) continue;
      if (!first) text += ',';
      first = false;
      text += pair_texts[pair_index(p, q)];
    }
  }
  text += ']';
  // The selection's steps, worked again from the layout's seed.
  ProgramRandom random;
  json.raw("selection", "");
  append_selection(text, study::worked_layout(r, partners, random, *b.seed_s).choices);
  json.end();
}

void RunReport::generation_done(const Records& r) {
  layout_line();
  if (!writer_ || failure_) return;
  Json end = {
      {"type", "end"},
      {"best_rating", json_number(r.best_rating)},
      {"best_iteration", best_ ? Json(letter_of(best_->first)) : Json()},
      {"best_layout_number", best_ ? Json(best_->second) : Json()},
      {"best_layout", grid_rows(r.best_layout, r)},
  };
  // The study line, and the end line after it, once the study beside the run has ended: made on
  // the writer's thread, while the run goes on.
  std::shared_ptr<StudyBeside> study = study_ ? std::move(study_) : std::make_shared<StudyBeside>();
  writer_->add_making([study = std::move(study), records = r, flows = flows_,
                       end_line = end.dump(-1, ' ', false, Json::error_handler_t::replace) +
                                  "\n"](std::string& text) {
    text += study->line(records, flows).dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    text += end_line;
  });
  note_stopped();
}

}  // namespace kovir
