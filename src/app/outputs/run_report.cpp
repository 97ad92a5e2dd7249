#include "app/outputs/run_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/outputs/counting_printer.h"
#include "app/outputs/study_json.h"
#include "generation/iterations.h"
#include "generation/rating.h"
#include "shell/numbers.h"
#include "shell/random.h"

namespace kovir {

namespace {
using Json = nlohmann::ordered_json;

// Whole values as whole numbers, the others as they are.
Json number(float value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15F) {
    return static_cast<long long>(value);
  }
  return value;
}

Json numbers_from_1(const std::vector<float>& values, int last) {
  Json list = Json::array();
  for (int d = 1; d <= last && d < static_cast<int>(values.size()); ++d) {
    list.push_back(number(values[static_cast<std::size_t>(d)]));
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

// Every pair of departments that share a side somewhere in the grid, in increasing department
// order, with its code and what it adds to the rating: its closeness value, doubled. A pair with
// an unused square adds nothing and is left out, so the pairs add up to the rating.
Json touching_pairs(const Table<LayoutCell>& grid, const Records& r) {
  const GridSquares squares = r.grid_squares();
  MetPairs met;
  for (int i = 1; i <= squares.rows; ++i) {
    for (int j = 1; j <= squares.columns; ++j) {
      if (j > 1 && grid(i, j) != grid(i, j - 1)) met.note(grid(i, j), grid(i, j - 1));
      if (i > 1 && grid(i, j) != grid(i - 1, j)) met.note(grid(i, j), grid(i - 1, j));
    }
  }
  Json pairs = Json::array();
  const int n = r.departments();
  for (int p = 1; p < n; ++p) {
    for (int q = p + 1; q <= n; ++q) {
      if (!met.has(p, q)) continue;
      pairs.push_back({
          {"departments", {letter_of(p), letter_of(q)}},
          {"code", r.closeness_letter_chart(p - 1, q - 2)},
          {"adds", number(2 * r.closeness_value_chart(p, q))},
      });
    }
  }
  return pairs;
}

Json placement_order_of(const Records& r) {
  Json order = Json::array();
  for (int k = 1; k <= r.departments(); ++k) {
    order.push_back(number(r.placement_order[static_cast<std::size_t>(k)]));
  }
  return order;
}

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

// Writes all of `text`, or as much as the file takes; returns the bytes written, and the error
// that stopped it in `error`.
std::size_t write_all(int fd, const std::string& text, int& error) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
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
  bool cut_short = false;
  const int error = write_line(run_line(facts), cut_short);
  if (error != 0) {
    file_.reset();
    ::unlink(path.c_str());
    throw ReportError("cannot write the report " + path + ": " + std::strerror(error));
  }
}

RunReport::~RunReport() = default;

Printer& RunReport::watching_printer(Printer& printer) {
  printer_ = std::make_unique<CountingPrinter>(printer);
  return *printer_;
}

int RunReport::write_line(const Json& json, bool& cut_short) {
  // A path or a queue name need not be UTF-8: a byte that is not stands as U+FFFD.
  const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  int error = 0;
  const std::size_t done = write_all(file_->fd(), text, error);
  if (done == text.size()) {
    written_bytes_ += static_cast<long long>(done);
    return 0;
  }
  // The start of a line that did not go in whole is cut off again.
  cut_short = done > 0 && ::ftruncate(file_->fd(), written_bytes_) != 0;
  return error;
}

void RunReport::line(const Json& json) {
  if (!file_) return;
  bool cut_short = false;
  const int error = write_line(json, cut_short);
  if (error == 0) return;
  // Nothing more is written: the file ends at its last whole line.
  file_.reset();
  failure_ = "the report " + path_ + " could not be written: " + std::strerror(error) +
             (cut_short ? "; its last line is cut short" : "; it ends at its last whole line");
  if (told_) told_(*failure_);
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
      {"plant_length", number(r.plant_length)},
      {"plant_width", number(r.plant_width)},
      {"unit_square_side", number(r.unit_square_side)},
      {"grid_columns", number(r.grid_columns)},
      {"grid_rows", number(r.grid_rows)},
      {"department_count", number(r.department_count)},
      {"department_letters", letters},
      {"minimum_degree", degree_letter(r.minimum_degree_rank)},
      {"minimum_rating", number(r.rating_thresholds[0])},
      {"layouts_per_iteration", number(r.layouts_per_iteration)},
      {"department_areas", numbers_from_1(r.department_areas, n)},
      {"unit_square_counts", numbers_from_1(r.unit_square_counts, n)},
      {"closeness_codes", codes},
  };
  line(problem);
}

GenerationView& RunReport::watching(GenerationView& screens) {
  screens_ = &screens;
  return *this;
}

void RunReport::layout_seeded(double seconds_since_midnight) {
  if (building_) building_->seed_s = seconds_since_midnight;
}

void RunReport::prepare() {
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
  screens_->header(layout, iteration);
}

void RunReport::show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) {
  if (building_ && records_ != nullptr) {
    // A shown layout is still in the records, as the engine built it.
    Building& b = *building_;
    b.shown = true;
    b.built =
        Built{placement_order_of(*records_), rating, grid_rows(records_->layout_grid, *records_),
              touching_pairs(records_->layout_grid, *records_)};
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
    throw;
  }
  if (building_ && printer_) building_->printed = printer_->printed() > printed_before;
}

void RunReport::iteration_done(int iteration, float best_rating) {
  layout_line();
  screens_->iteration_done(iteration, best_rating);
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
  return Built{placement_order_of(copy), rating, grid_rows(copy.layout_grid, copy),
               touching_pairs(copy.layout_grid, copy)};
}

void RunReport::layout_line() {
  if (!building_ || records_ == nullptr || !building_->seed_s) {
    building_.reset();
    return;
  }
  const Building b = *building_;
  building_.reset();
  if (b.best) best_ = {b.iteration, b.layout};
  if (!file_) return;
  const Built built = b.built ? *b.built : built_again(*b.seed_s);
  Json layout = {
      {"type", "layout"},
      {"iteration", letter_of(b.iteration)},
      {"layout", b.layout},
      {"threshold", number(b.threshold)},
      {"seed_clock_s", *b.seed_s},
      {"placement_order", built.placement_order},
      {"rating", number(built.rating)},
      {"shown", b.shown},
      {"printed", b.printed},
      {"best", b.best},
      {"grid", built.grid},
      {"touching", built.touching},
      {"selection", selection_steps(*records_, *b.seed_s)},
  };
  line(layout);
}

void RunReport::generation_done(const Records& r) {
  layout_line();
  line(study_line(r, flows_));
  Json end = {
      {"type", "end"},
      {"best_rating", number(r.best_rating)},
      {"best_iteration", best_ ? Json(letter_of(best_->first)) : Json()},
      {"best_layout_number", best_ ? Json(best_->second) : Json()},
      {"best_layout", grid_rows(r.best_layout, r)},
  };
  line(end);
}

}  // namespace kovir
