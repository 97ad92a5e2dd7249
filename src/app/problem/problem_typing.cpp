#include "app/problem/problem_typing.h"

#include <cmath>

#include "entry/entry_rules.h"
#include "shell/numbers.h"
#include "shell/records.h"

namespace kovir {

namespace {
std::string chars_of(float value, FloatForm form, std::optional<int> precision) {
  return precision ? float_chars(value, form, *precision) : float_chars(value, form);
}

bool reads_as(const std::string& text, float value, std::size_t characters) {
  if (text.empty() || text.size() > characters || text[0] < '1' || text[0] > '9') return false;
  const NumberReading reading = read_number(text);
  // The very value: 0 is never typed, so the sign of a zero does not count.
  return reading.in_range && reading.value == value;
}

std::string line(const std::string& reply) {
  return reply + "{Enter}";
}

std::string typed(float value, std::size_t characters = kLongestReply) {
  return line(typed_number(value, characters).value_or(""));
}
}  // namespace

std::optional<std::string> typed_number(float value, std::size_t characters) {
  if (!std::isfinite(value) || !(value > 0)) return std::nullopt;
  // The shortest texts that give the value back, then nine significant digits, which always
  // do: the screen reads a reply by way of a double, which can round a shortest text astray.
  const std::string candidates[] = {
      chars_of(value, FloatForm::Fixed, std::nullopt),
      chars_of(value, FloatForm::Exponent, std::nullopt),
      chars_of(value, FloatForm::General, 9),
      chars_of(value, FloatForm::Exponent, 8),
  };
  for (const std::string& text : candidates) {
    if (reads_as(text, value, characters)) return text;
  }
  return std::nullopt;
}

ProblemKeys problem_keys(const PlantProblem& p) {
  ProblemKeys keys;
  keys.help = "{Space}{Space}{Space}{Space}";
  keys.plant =
      typed(p.plant_length, kPlantReplyCharacters) + typed(p.plant_width, kPlantReplyCharacters) +
      typed(p.department_count) +
      line(std::string(1, kClosenessLetters[static_cast<std::size_t>(p.minimum_degree_rank)])) +
      (p.minimum_rating == 0 ? line("") : typed(p.minimum_rating)) +
      typed(p.layouts_per_iteration) + typed(p.unit_square_side) + "{Enter}";
  for (int d = 1; d <= p.departments(); ++d) {
    keys.areas += typed(p.areas[static_cast<std::size_t>(d - 1)]);
  }
  keys.areas += "{Space}";
  for (int a = 1; a < p.departments(); ++a) {
    for (int b = a + 1; b <= p.departments(); ++b) keys.chart += line(std::string(1, p.code(a, b)));
  }
  return keys;
}

}  // namespace kovir
