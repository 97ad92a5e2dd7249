// The whole program on the headless backend, driven by random key streams. It must never crash,
// never touch memory out of bounds, always end, and keep the records' invariants.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/session.h"
#include "platform/headless_backend.h"
#include "shell/numbers.h"
#include "shell/printer.h"
#include "shell/records.h"

namespace {

using namespace kovir;

// A printer that fails now and then in both ways, so that recovery is driven too.
class MoodyPrinter final : public Printer {
 public:
  explicit MoodyPrinter(std::uint8_t mood) : mood_(mood) {}
  void begin_job() override {
    if (mood_ % 7 == 1) throw PrinterFault{PrinterFaultKind::NotReady};
  }
  void write(std::string_view) override {
    ++pieces_;
    if (mood_ % 7 == 2 && pieces_ % 5 == 0) throw PrinterFault{PrinterFaultKind::Other};
    if (mood_ % 7 == 3 && pieces_ == 9) throw PrinterFault{PrinterFaultKind::NotReady};
  }
  void end_job() override {}
  void cancel_job() noexcept override {}

 private:
  std::uint8_t mood_;
  int pieces_ = 0;
};

// Bytes to keys: printable characters type themselves, '\n' is Enter, and a few control bytes
// are the other named keys or a wait, so that a seed is a key script in plain text.
std::vector<ScriptStep> keys_of(const std::uint8_t* data, std::size_t size) {
  std::vector<ScriptStep> steps;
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
        steps.push_back({Key{}, 1.5});
        break;
      case 0x0E:
        steps.push_back({Key{}, 30.0});
        break;
      default:
        if (b >= 0x09) steps.push_back({Key::character(b)});
    }
  }
  return steps;
}

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void check(const Records& r) {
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
    if (!(r.grid_columns <= 118 && r.grid_rows <= 100)) broken("grid too large to draw");
  }
  // Once generation has started, the areas are final: they fit the plant.
  if (r.drawing_scale >= 1) {
    float used = 0;
    for (int d = 1; d <= loop_last(r.department_count); ++d) {
      if (r.unit_square_counts[d] < 0) broken("negative count");
      used += r.unit_square_counts[d];
    }
    if (used > r.grid_columns * r.grid_rows) broken("counts beyond the plant");
    for (int i = 1; i <= loop_last(r.grid_rows); ++i) {
      for (int j = 1; j <= loop_last(r.grid_columns); ++j) {
        if (r.layout_grid(i, j) > r.department_count) broken("grid cell");
        if (r.best_layout(i, j) > r.department_count) broken("best layout cell");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t mood = size > 0 ? data[0] : 0;
  HeadlessBackend backend(keys_of(data, size), mood * 300.0);
  MoodyPrinter printer(mood);
  Session session(backend, printer);
  session.run();
  check(session.records());
  return 0;
}
