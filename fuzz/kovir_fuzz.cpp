// The whole program on the headless backend, driven by random key streams. It must never crash,
// never touch memory out of bounds, always end, and keep its invariants: the records' at every
// wait of the program, every layout's rating against brute force, and every printout against
// the layout it prints.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program/session.h"
#include "generation/rating.h"
#include "generation/sweep.h"
#include "layout_oracle.h"
#include "platform/replay/headless_backend.h"
#include "shell/cp437.h"
#include "shell/numbers.h"
#include "shell/printer.h"
#include "shell/program_end.h"
#include "shell/records.h"

namespace {

using namespace kovir;
using fuzz::brute_force_rating;

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

// The virtual time one input may take: generation pauses a second before every layout, so a
// run of many layouts is cut here rather than taken for a hang. The same for the frames of the
// optimum's animation, which costs real time frame by frame while a wait of the key stream
// runs out in it. Waits in the key stream are capped by keys_of.
constexpr double kVirtualLimitSeconds = 600;
constexpr int kFramesLimit = 1200;
constexpr double kWaitsLimitSeconds = 60;

// ---------------------------------------------------------------------------------------------
// Invariants

bool generation_started(const Records& r) {
  return r.drawing_scale >= 1 && r.layout_grid.allocated();
}

void check_records(const Records& r) {
  if (!r.department_areas.empty()) {
    if (!(r.department_count >= 2 && r.department_count <= 15)) broken("department count");
    if (!r.closeness_value_chart.allocated()) broken("chart not allocated");
  }
  if (r.closeness_value_chart.allocated()) {
    const int n = r.closeness_value_chart.last_row();
    for (int a = 0; a <= n; ++a) {
      if (r.closeness_value_chart(a, a) != 0) broken("chart diagonal");
      if (r.closeness_value_chart(0, a) != 0) broken("chart row 0");
      for (int b = 0; b <= n; ++b) {
        if (r.closeness_value_chart(a, b) != r.closeness_value_chart(b, a)) broken("symmetry");
      }
    }
  }
  if (r.layout_grid.allocated()) {
    if (!(r.grid_columns <= kMaxGridColumns && r.grid_rows <= kMaxGridRows)) {
      broken("grid too large to draw");
    }
  }
  if (!generation_started(r)) return;
  // Once generation has started, the areas are final: they fit the squares of the sweep path.
  const auto path_squares = sweep_path(r.grid_columns, r.grid_rows).size();
  float used = 0;
  for (int d = 1; d <= r.departments(); ++d) {
    const float count = r.unit_square_counts[static_cast<std::size_t>(d)];
    if (count < 0 || count != nearest_whole(count)) broken("unit-square count");
    used += count;
  }
  if (used > static_cast<float>(path_squares)) broken("counts beyond the plant's squares");
}

void check_cells(const Table<LayoutCell>& grid, const Records& r, const char* name) {
  const GridSquares squares = r.grid_squares();
  for (int i = 1; i <= squares.rows; ++i) {
    for (int j = 1; j <= squares.columns; ++j) {
      if (grid(i, j) > r.departments()) broken(std::string(name) + " cell");
    }
  }
}

// A grid that holds a layout: the engine's rating equals brute force, and every department has
// its squares along the path (its count, at least one) unless the path ran out.
void check_layout(const Table<LayoutCell>& grid, const Records& r, const char* name) {
  check_cells(grid, r, name);
  const GridSquares whole = r.grid_squares();
  const float quick = rate_layout(grid, whole, r.closeness_value_chart).total;
  const float slow = brute_force_rating(grid, whole, r.closeness_value_chart);
  if (quick != slow) {
    broken(std::string(name) + ": rating " + std::to_string(quick) + ", by brute force " +
           std::to_string(slow));
  }
  const int n = r.departments();
  std::vector<int> squares(static_cast<std::size_t>(n) + 1, 0);
  bool empty = true;
  for (int i = 1; i <= whole.rows; ++i) {
    for (int j = 1; j <= whole.columns; ++j) {
      ++squares[grid(i, j)];
      empty = empty && grid(i, j) == 0;
    }
  }
  if (empty) return;  // no layout yet
  std::size_t wanted = 0;
  for (int d = 1; d <= n; ++d) {
    wanted +=
        static_cast<std::size_t>(run_squares(r.unit_square_counts[static_cast<std::size_t>(d)]));
  }
  if (wanted > sweep_path(r.grid_columns, r.grid_rows).size()) return;
  for (int d = 1; d <= n; ++d) {
    const int count = run_squares(r.unit_square_counts[static_cast<std::size_t>(d)]);
    if (squares[static_cast<std::size_t>(d)] != count) {
      broken(std::string(name) + ": department " + std::to_string(d) + " has " +
             std::to_string(squares[static_cast<std::size_t>(d)]) + " squares, not " +
             std::to_string(count));
    }
  }
}

// At every wait of generation the grid holds the layout built last (during a header's pause the
// one before it) and the best layout holds the best rating; while the program waits for a key
// with no time limit, the layout on the screen is the grid and its rating the printed one.
void check_generation(const Records& r, bool untimed_wait) {
  if (!generation_started(r)) return;
  check_layout(r.layout_grid, r, "layout grid");
  check_layout(r.best_layout, r, "best layout");
  const float best = brute_force_rating(r.best_layout, r.grid_squares(), r.closeness_value_chart);
  if (best != r.best_rating) {
    broken("best layout rates " + std::to_string(best) + ", best rating " +
           std::to_string(r.best_rating));
  }
  if (untimed_wait) {
    const float shown =
        brute_force_rating(r.layout_grid, r.grid_squares(), r.closeness_value_chart);
    if (shown != r.printed_rating) {
      broken("the layout waiting for a key rates " + std::to_string(shown) + ", shown as " +
             std::to_string(r.printed_rating));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The backend: the replay's own, with the invariants checked at every wait and the virtual time
// of one input capped.

class CheckingBackend final : public Backend {
 public:
  CheckingBackend(std::vector<ScriptStep> script, double clock_start_s)
      : inner_(std::move(script), clock_start_s) {}
  void watch(const Records& records) { records_ = &records; }
  int waits() const { return waits_; }
  int generation_waits() const { return generation_waits_; }
  double elapsed_s() const { return inner_.elapsed_s(); }

  void attach(const Page& page, Keyboard& keys) override { inner_.attach(page, keys); }
  bool wait_for_press(std::optional<double> limit_s) override {
    checkpoint(!limit_s.has_value());
    polled_since_wait_ = false;
    return inner_.wait_for_press(limit_s);
  }
  void poll() override {
    // The animation polls every frame: the layouts are looked at on the first poll only.
    if (!polled_since_wait_) checkpoint(false);
    polled_since_wait_ = true;
    cap_time();
    inner_.poll();
  }
  void wait_outside(double limit_s) override { inner_.wait_outside(limit_s); }
  void outside_done() override { inner_.outside_done(); }
  void before_retry() override { inner_.before_retry(); }
  void tell(const std::string& message) override { inner_.tell(message); }
  void frame_done() override {
    inner_.frame_done();
    if (++frames_ > kFramesLimit) throw ProgramEnd{EndReason::ScriptDone};
    cap_time();
  }
  void tone(float frequency_hz, float duration_ticks) override {
    inner_.tone(frequency_hz, duration_ticks);
  }
  double clock_s() override { return inner_.clock_s(); }
  void show_input_cursor(std::optional<InputCursor> cursor) override {
    inner_.show_input_cursor(cursor);
  }

 private:
  void checkpoint(bool untimed_wait) {
    cap_time();
    if (records_ == nullptr) return;
    ++waits_;
    if (generation_started(*records_)) ++generation_waits_;
    check_records(*records_);
    check_generation(*records_, untimed_wait);
  }
  void cap_time() {
    if (inner_.elapsed_s() > kVirtualLimitSeconds) throw ProgramEnd{EndReason::ScriptDone};
  }

  HeadlessBackend inner_;
  const Records* records_ = nullptr;
  bool polled_since_wait_ = false;
  int waits_ = 0;
  int generation_waits_ = 0;
  int frames_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The printer: a device that takes a piece byte by byte and jams at a byte the input chooses.
// As the contract of Printer asks, a piece that jams leaves nothing on the paper, and a printer
// that goes off refuses the job it had open: nothing of it prints, and every further call is not
// ready until the job is ended or cancelled. Every job that ends must be one whole printout of the
// layout the program prints.

class JammingPrinter final : public Printer {
 public:
  explicit JammingPrinter(std::uint8_t mood) : mood_(mood) {}
  void watch(const Records& records) { records_ = &records; }
  int printouts() const { return printouts_; }

  void begin_job() override {
    if (off_) throw PrinterFault{PrinterFaultKind::NotReady, ""};
    if (mode() == 1) throw PrinterFault{PrinterFaultKind::NotReady, ""};
    if (!open_) paper_.clear();
    open_ = true;
  }
  void write(std::string_view cp437_text) override {
    if (off_) throw PrinterFault{PrinterFaultKind::NotReady, ""};
    if (!open_) begin_job();
    ++pieces_;
    const std::size_t kept = paper_.size();
    const std::size_t middle = cp437_text.size() / 2;
    for (std::size_t i = 0; i < cp437_text.size(); ++i) {
      if (jams_at(i, middle)) {
        paper_.resize(kept);  // the jammed piece is taken off the paper again
        throw PrinterFault{PrinterFaultKind::Other, ""};
      }
      if (mode() == 3 && pieces_ == 9 && i == middle) {
        off_ = true;  // switched off: the open job is refused
        throw PrinterFault{PrinterFaultKind::NotReady, ""};
      }
      paper_.push_back(cp437_text[i]);
    }
  }
  void end_job() override {
    if (off_) {  // a refused job just ends
      drop_job();
      return;
    }
    if (!open_) return;
    if (mode() == 4 && ++end_failures_ <= 2) throw PrinterFault{PrinterFaultKind::Other, ""};
    open_ = false;
    check_printout();
    ++printouts_;
  }
  void cancel_job() noexcept override { drop_job(); }

 private:
  void drop_job() {
    paper_.clear();
    open_ = false;
    off_ = false;
  }
  int mode() const { return mood_ % 7; }
  // Mode 2 jams in the middle of every 37th piece, mode 5 at one of the first bytes of every
  // 23rd (each jam shows the error for half a second of virtual time). The attempt after a jam
  // goes through, so a jammed piece always gets printed in the end.
  bool jams_at(std::size_t byte, std::size_t middle) const {
    if (mode() == 2) return pieces_ % 37 == 0 && byte == middle;
    if (mode() == 5) return pieces_ % 23 == 0 && byte == static_cast<std::size_t>(mood_ / 7 % 3);
    return false;
  }

  void check_printout() const {
    if (records_ == nullptr) return;
    const Records& r = *records_;
    std::string why;
    const auto printed = fuzz::read_printout(paper_, r.grid_columns, r.grid_rows, why);
    if (!printed) broken("printout " + std::to_string(printouts_ + 1) + ": " + why);
    const GridSquares whole = r.grid_squares();
    for (int i = 1; i <= whole.rows; ++i) {
      for (int j = 1; j <= whole.columns; ++j) {
        if (printed->grid(i, j) != r.layout_grid(i, j)) {
          broken("printout " + std::to_string(printouts_ + 1) + ": row " + std::to_string(i) +
                 ", column " + std::to_string(j) + " differs from the grid");
        }
      }
    }
    const std::string rating_line =
        to_cp437("TOTAL  CLOSENESS  RATING =") + to_cp437(number_item(r.printed_rating));
    if (printed->rating_line != rating_line)
      broken("printout rating line: " + printed->rating_line);
    const float rating =
        brute_force_rating(printed->grid, r.grid_squares(), r.closeness_value_chart);
    if (rating != r.printed_rating) broken("the printed layout does not rate as printed");
  }

  std::uint8_t mood_;
  const Records* records_ = nullptr;
  std::string paper_;  // the open job, code page 437
  bool open_ = false;
  int pieces_ = 0;
  bool off_ = false;
  int end_failures_ = 0;
  int printouts_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Bytes to keys: printable characters type themselves, '\n' is Enter, and a few control bytes
// are the other named keys or a wait, so that a seed is a key script in plain text.

std::vector<ScriptStep> keys_of(const std::uint8_t* data, std::size_t size) {
  std::vector<ScriptStep> steps;
  double waits_s = 0;
  const auto wait = [&](double s) {
    if (waits_s + s > kWaitsLimitSeconds) return;
    waits_s += s;
    steps.push_back({Key{}, s});
  };
  for (std::size_t i = 0; i < size && steps.size() < 4000; ++i) {
    const std::uint8_t b = data[i];
    switch (b) {
      case '\n':
        steps.push_back({Key::character(kEnter)});
        break;
      case 0x1B:
        steps.push_back({Key::character(kEsc)});
        break;
      case 0x08:
        steps.push_back({Key::character(kBackspace)});
        break;
      case 0x01:
        steps.push_back({Key::special(ExtendedKey::Left)});
        break;
      case 0x02:
        steps.push_back({Key::special(ExtendedKey::Right)});
        break;
      case 0x03:
        steps.push_back({Key::special(ExtendedKey::Home)});
        break;
      case 0x04:
        steps.push_back({Key::special(ExtendedKey::End)});
        break;
      case 0x05:
        steps.push_back({Key::special(ExtendedKey::Delete)});
        break;
      case 0x06:
        steps.push_back({Key::special(ExtendedKey::Up)});
        break;
      case 0x07:
        wait(1.5);
        break;
      case 0x0E:
        wait(5.0);
        break;
      default:
        if (b >= 0x09) steps.push_back({Key::character(b)});
    }
  }
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t mood = size > 0 ? data[0] : 0;
  std::vector<ScriptStep> script = keys_of(data, size);
  const std::size_t keys = script.size();
  CheckingBackend backend(std::move(script), mood * 300.0);
  JammingPrinter printer(mood);
  Session session(backend, printer);
  const Records& records = session.records();
  backend.watch(records);
  printer.watch(records);
  const EndReason end = session.run();
  const char* ending = end == EndReason::ScriptDone ? "the keys ran out" : "the end of the program";
  check_records(records);
  check_generation(records, false);
  // KOVIR_FUZZ_TRACE=1 tells how far an input went, for making seeds that reach far.
  if (std::getenv("KOVIR_FUZZ_TRACE") != nullptr) {
    std::fprintf(stderr,
                 "%zu keys; %d waits checked, %d in generation; %d printouts whole; %.1f s of "
                 "virtual time; ended by %s\n",
                 keys, backend.waits(), backend.generation_waits(), printer.printouts(),
                 backend.elapsed_s(), ending);
  }
  return 0;
}
