/*
 * Records why the selection chose each department, puts those reasons into words, and checks them
 * again. The selection runs on a scratch copy of the records and reports to a listener, whose
 * steps become the worked layout. Those steps can then be written as text or replayed against the
 * level partners and the draws to rebuild the order; the squares each department fills are worked
 * out separately from an order.
 */
#include "study/worked_steps.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "shell/numbers.h"

namespace kovir::study {

namespace {
// Groups the selection's reports into one step per position. A draw of a placed department is kept
// in the list but does not set the step's department, so the step stays open for the next draw.
class StepsTaken final : public SelectionSteps {
 public:
  std::vector<ChoiceStep> choices;

  void drawn(int position, float r, int department, bool placed_already) override {
    ChoiceStep& step = at(position);
    step.draws.push_back({r, department, placed_already});
    if (!placed_already) step.department = department;
  }
  void found(int position, const LevelChoice& choice) override {
    ChoiceStep& step = at(position);
    step.department = choice.department;
    step.level = choice.level;
    step.with_placed = choice.with_placed;
  }

 private:
  ChoiceStep& at(int position) {
    // Only the last step is compared, so all reports for one position must come one after another.
    if (choices.empty() || choices.back().position != position) {
      choices.push_back({});
      choices.back().position = position;
    }
    return choices.back();
  }
};
}  // namespace

WorkedLayout worked_layout(const Records& records, const LevelPartners& partners, Random& random,
                           double seconds_since_midnight) {
  // Only the department count and the placement order of the records take part.
  Records working;
  working.department_count = records.department_count;
  working.placement_order.assign(static_cast<std::size_t>(partners.departments) + 1, 0.0F);
  StepsTaken steps;
  choose_placement_order(working, random, seconds_since_midnight, partners, steps);
  WorkedLayout worked;
  worked.choices = std::move(steps.choices);
  worked.order = order_of(working.placement_order, partners.departments);
  return worked;
}

std::vector<FillStep> fill_of(Layouts& layouts, const Order& order) {
  std::vector<FillStep> fill;
  int laid = 0;
  for (const DepartmentRun& run : layouts.runs(order)) {
    const auto first = static_cast<std::size_t>(laid);
    // laid counts from 0 and first_square from 1: runs of 5 and 3 squares give first squares 1 and
    // 6, with path indexes 0 to 4 and 5 to 7. The last index needs a run of at least one square.
    fill.push_back({run.department, laid + 1, run.squares, layouts.path()[first],
                    layouts.path()[first + static_cast<std::size_t>(run.squares) - 1]});
    laid += run.squares;
  }
  return fill;
}

namespace {
// A number r of the random source with three decimals, as printf's %.3f writes it. The source
// gives multiples of 2^-24 below 1: such an r is k / 2^24 exactly, and its thousandths are
// k * 1000 / 2^24, rounded half to even as printf rounds the exact value. Any other r is written
// by decimal_text.
void append_thousandths(std::string& text, float r) {
  constexpr float kSteps = 16777216.0F;  // 2^24
  const float k = r * kSteps;            // exact: a power of two
  // signbit catches -0.0, which passes r >= 0, and NaN fails the range test, so both go to
  // decimal_text.
  if (!(r >= 0.0F && r < 1.0F) || std::signbit(r) || k != std::trunc(k)) {
    text += decimal_text(static_cast<double>(r), DecimalForm::Fixed, 3);
    return;
  }
  // 64 bits are needed: k can be just under 2^24, and a thousand times that overflows 32.
  const std::uint64_t scaled = static_cast<std::uint64_t>(k) * 1000;
  std::uint64_t thousandths = scaled >> 24;
  const std::uint64_t rest = scaled & 0xFFFFFFU;
  // A remainder of 0x800000 is an exact half. 0.0625 gives 62.5 thousandths and stays at 62, which
  // is even; 0.1875 gives 187.5 and goes up to 188.
  if (rest > 0x800000U || (rest == 0x800000U && (thousandths & 1U) != 0)) ++thousandths;
  // From 0.9995 on, rounding can reach 1000, which is written as 1.000.
  const char digits[] = {
      thousandths >= 1000 ? '1' : '0', '.', static_cast<char>('0' + thousandths / 100 % 10),
      static_cast<char>('0' + thousandths / 10 % 10), static_cast<char>('0' + thousandths % 10)};
  text.append(digits, sizeof digits);
}
}  // namespace

void append_reason(std::string& text, const ChoiceStep& step) {
  const auto append_integer = [&text](int value) {
    char digits[16];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  };
  if (step.level != 0) {
    text += kClosenessLetters[static_cast<std::size_t>(step.level)];
    text += " with placed department ";
    append_integer(step.with_placed);
    return;
  }
  // "drawn at random: r = 0.042 → 1 (placed), r = 0.613 → 5"
  text += "drawn at random: ";
  for (const Draw& d : step.draws) {
    text += "r = ";
    append_thousandths(text, d.r);
    text += " \u2192 ";
    append_integer(d.department);
    // The separator follows placed draws only; the last draw is the choice, so the text ends
    // without a comma.
    if (d.placed_already) text += " (placed), ";
  }
}

std::string reason_text(const ChoiceStep& step) {
  std::string text;
  append_reason(text, step);
  return text;
}

// Rebuilds the order while keeping the placed departments as bits, so each step is judged against
// what stood before it. Fewer steps than departments give a shorter order, not an empty one.
Order replay_steps(const std::vector<ChoiceStep>& choices, const LevelPartners& partners,
                   int departments) {
  Order order;
  std::uint16_t placed = 0;
  for (const ChoiceStep& step : choices) {
    if (step.position != static_cast<int>(order.size()) + 1) return {};
    // Nothing is placed before position 1, so no level can apply and its step has to be a draw.
    const LevelChoice by_level =
        step.position == 1 ? LevelChoice{} : choose_by_level(partners, placed);
    // A drawn step differs from the level choice by nature; it passes only if the levels found no
    // department.
    if (by_level.department != step.department || by_level.level != step.level) {
      if (step.level != 0 || by_level.department != 0) return {};
    }
    if (step.level == 0) {
      // Every draw gives its department, the placed ones drawn again, the last one the choice.
      if (step.draws.empty()) return {};
      for (const Draw& d : step.draws) {
        const bool again = (placed >> d.department & 1U) != 0;
        if (drawn_department(d.r, departments) != d.department || again != d.placed_already) {
          return {};
        }
      }
      if (step.draws.back().department != step.department || step.draws.back().placed_already) {
        return {};
      }
    }
    order.push_back(step.department);
    // The set has 16 bits, so department numbers must stay at 15 or below.
    placed = static_cast<std::uint16_t>(placed | 1U << step.department);
  }
  return order;
}

}  // namespace kovir::study
