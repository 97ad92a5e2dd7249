#include "shell/numbers.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

// The standard library writes floating-point numbers itself where it has a to_chars for them
// (the browser's does not): the C library's printf writes the same texts elsewhere.
#if defined(__cpp_lib_to_chars)
#define KOVIR_FLOAT_TO_CHARS 1
#else
#define KOVIR_FLOAT_TO_CHARS 0
#endif

namespace kovir {

float nearest_whole(float value) {
  return std::nearbyint(value);
}

namespace {
int clamp_to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}
}  // namespace

int nearest_index(float value) {
  return clamp_to_int(std::nearbyint(static_cast<double>(value)));
}

int loop_last(float value) {
  return clamp_to_int(std::floor(static_cast<double>(value)));
}

namespace {
// Numbers read and write the same under every locale: digits are only 0-9, the point is '.'.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

double read_c_number(const std::string& text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text.c_str(), nullptr, c_locale);
}
}  // namespace

namespace {
bool starts_without_case(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i]) return false;
  }
  return true;
}

// The length of the decimal number at the start of `text` in from_chars's general form
// (without its sign), 0 when none.
std::size_t decimal_length(std::string_view text) {
  if (starts_without_case(text, "infinity")) return 8;
  if (starts_without_case(text, "inf")) return 3;
  if (starts_without_case(text, "nan")) {
    // nan(n-char-sequence): letters, digits and underscores in the parentheses.
    std::size_t i = 3;
    if (i < text.size() && text[i] == '(') {
      std::size_t j = i + 1;
      while (j < text.size() &&
             (is_digit(text[j]) || text[j] == '_' || (text[j] >= 'a' && text[j] <= 'z') ||
              (text[j] >= 'A' && text[j] <= 'Z'))) {
        ++j;
      }
      if (j < text.size() && text[j] == ')') i = j + 1;
    }
    return i;
  }
  std::size_t i = 0;
  std::size_t digits = 0;
  const auto skip_digits = [&] {
    for (; i < text.size() && is_digit(text[i]); ++i) ++digits;
  };
  skip_digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    skip_digits();
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent_start = j;
    while (j < text.size() && is_digit(text[j])) ++j;
    if (j > exponent_start) i = j;
  }
  return i;
}
}  // namespace

std::optional<double> whole_decimal(std::string_view text) {
  const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t length = decimal_length(text.substr(sign));
  if (length == 0 || sign + length != text.size()) return std::nullopt;
  errno = 0;
  const double value = read_c_number(std::string(text));
  // Beyond a double's range either way: an overflow, or an underflow to 0. (strtod tells a value
  // below the normal numbers too, which from_chars reads.)
  if (errno == ERANGE && (std::isinf(value) || value == 0)) return std::nullopt;
  return value;
}

namespace c_library {

std::string decimal_text(double value, DecimalForm form, int precision) {
  // A NaN is "nan" without a sign: WebAssembly keeps no sign of a NaN through arithmetic, and
  // the C libraries write it differently.
  if (std::isnan(value)) return "nan";
  // The "C" locale for this thread alone, for the one call: the user's locale is left as it is,
  // and no other thread sees a change.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const locale_t before = uselocale(c_locale);
  char buffer[512];
  int length = -1;
  switch (form) {
    case DecimalForm::Fixed:
      length = std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
      break;
    case DecimalForm::Exponent:
      length = std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
      break;
    case DecimalForm::General:
      length = std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
      break;
  }
  uselocale(before);
  if (length < 0 || length >= static_cast<int>(sizeof buffer)) return "%";  // wider than a field
  std::string text(buffer, static_cast<std::size_t>(length));
  // The exponent's letter is a capital; infinities and NaNs stay in small letters.
  if (form != DecimalForm::Fixed) {
    for (char& c : text) {
      if (c == 'e') c = 'E';
    }
  }
  return text;
}

std::string shortest_decimal_text(double value) {
  const auto reads_back = [value](const std::string& text) {
    return whole_decimal(text) == std::optional<double>(value);
  };
  if (!std::isfinite(value) || std::fabs(value) >= 9007199254740992.0) {
    return c_library::decimal_text(value, DecimalForm::General, 17);
  }
  std::string exponent_form;
  for (int digits = 0; digits <= 17; ++digits) {
    exponent_form = c_library::decimal_text(value, DecimalForm::Exponent, digits);
    if (reads_back(exponent_form)) break;
  }
  for (char& c : exponent_form) {
    if (c == 'E') c = 'e';
  }
  // The fixed form, with as few decimals as read back, wins unless it is longer.
  for (int decimals = 0;; ++decimals) {
    const std::string fixed = c_library::decimal_text(value, DecimalForm::Fixed, decimals);
    if (fixed.size() > exponent_form.size()) return exponent_form;
    if (reads_back(fixed)) return fixed;
  }
}

namespace {
float read_c_float(const std::string& text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtof_l(text.c_str(), nullptr, c_locale);
}

// A finite float as its fewest significant digits that read back as it: digits[0].digits[1..]
// times ten to the `exponent`.
struct ShortestDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

ShortestDigits digits_of(const std::string& exponent_text) {
  ShortestDigits d;
  std::size_t i = 0;
  if (exponent_text[i] == '-') {
    d.negative = true;
    ++i;
  }
  const std::size_t e = exponent_text.find('E');
  for (; i < e; ++i) {
    if (exponent_text[i] != '.') d.digits += exponent_text[i];
  }
  d.exponent = std::atoi(exponent_text.c_str() + e + 1);
  return d;
}

std::string text_of(const ShortestDigits& d) {
  return (d.negative ? "-" : "") + d.digits + "E" +
         std::to_string(d.exponent - static_cast<int>(d.digits.size()) + 1);
}

// The digits one unit further from zero (`step` 1) or nearer (-1) in their last place.
ShortestDigits stepped(ShortestDigits d, int step) {
  const std::size_t n = d.digits.size();
  long long m = std::stoll(d.digits) + step;
  long long low = 1;
  for (std::size_t i = 1; i < n; ++i) low *= 10;
  if (m >= low * 10) {
    m /= 10;
    ++d.exponent;
  } else if (m < low && n > 1) {
    m = m * 10 + 9;
    --d.exponent;
  }
  d.digits = std::to_string(m).substr(0, n);
  return d;
}

ShortestDigits shortest_digits(float value) {
  const double exact = std::fabs(static_cast<double>(value));
  for (int p = 0; p <= 8; ++p) {
    // Correctly rounded to p + 1 digits: the nearest such text reads back if any does, but
    // below a power of two, where the gap to the next float down is half the gap up, the
    // nearest can lie outside and the text on the other side of the value read back.
    const ShortestDigits nearest =
        digits_of(c_library::decimal_text(static_cast<double>(value), DecimalForm::Exponent, p));
    if (read_c_float(text_of(nearest)) == value) return nearest;
    const double shown = std::fabs(read_c_number(text_of(nearest)));
    const ShortestDigits other = stepped(nearest, shown < exact ? 1 : -1);
    if (read_c_float(text_of(other)) == value) return other;
  }
  return digits_of(c_library::decimal_text(static_cast<double>(value), DecimalForm::Exponent, 8));
}

// A whole value is written with all its digits, as exact as printf's %.0f.
std::string fixed_form(float value, const ShortestDigits& d) {
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent >= n - 1)
    return c_library::decimal_text(static_cast<double>(value), DecimalForm::Fixed, 0);
  std::string text = d.negative ? "-" : "";
  if (d.exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(d.exponent) + 1;
    text += d.digits.substr(0, whole) + "." + d.digits.substr(whole);
  } else {
    text += "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  return text;
}

std::string exponent_form(const ShortestDigits& d) {
  std::string text = d.negative ? "-" : "";
  text += d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int magnitude = std::abs(d.exponent);
  text += d.exponent < 0 ? "e-" : "e+";
  text += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
  return text;
}
}  // namespace

std::string float_chars(float value, FloatForm form) {
  if (!std::isfinite(value))
    return c_library::decimal_text(static_cast<double>(value), DecimalForm::Fixed, 0);
  const ShortestDigits d = shortest_digits(value);
  switch (form) {
    case FloatForm::Fixed:
      return fixed_form(value, d);
    case FloatForm::Exponent:
      return exponent_form(d);
    case FloatForm::General:
      // The shortest digits, in the form printf's %g takes at its own precision, 6.
      return d.exponent >= -4 && d.exponent < 6 ? fixed_form(value, d) : exponent_form(d);
    case FloatForm::Shortest:
      break;
  }
  std::string fixed = fixed_form(value, d);
  std::string exponent = exponent_form(d);
  return fixed.size() <= exponent.size() ? fixed : exponent;
}

std::string float_chars(float value, FloatForm form, int precision) {
  const DecimalForm decimal = form == FloatForm::Fixed      ? DecimalForm::Fixed
                              : form == FloatForm::Exponent ? DecimalForm::Exponent
                                                            : DecimalForm::General;
  std::string text = c_library::decimal_text(static_cast<double>(value), decimal, precision);
  for (char& c : text) {
    if (c == 'E') c = 'e';
  }
  return text;
}

}  // namespace c_library

namespace {
// The texts of decimal_text are at most this long; a longer one is "%".
constexpr std::size_t kLongestField = 511;

// Writes decimal_text's text into `to` (kLongestField bytes at least) and returns its length, or
// 0 for a text longer than any field.
std::size_t write_decimal(char* to, double value, DecimalForm form, int precision) {
  if (std::isnan(value)) {
    constexpr std::string_view kNan = "nan";
    std::copy(kNan.begin(), kNan.end(), to);
    return kNan.size();
  }
#if KOVIR_FLOAT_TO_CHARS
  const std::chars_format format = form == DecimalForm::Fixed      ? std::chars_format::fixed
                                   : form == DecimalForm::Exponent ? std::chars_format::scientific
                                                                   : std::chars_format::general;
  const auto [end, error] = std::to_chars(to, to + kLongestField, value, format, precision);
  if (error != std::errc{}) return 0;
  const auto length = static_cast<std::size_t>(end - to);
  // The exponent's letter is a capital; infinities stay in small letters.
  if (form != DecimalForm::Fixed) {
    for (std::size_t k = 0; k < length; ++k) {
      if (to[k] == 'e') to[k] = 'E';
    }
  }
  return length;
#else
  const std::string text = c_library::decimal_text(value, form, precision);
  if (text == "%") return 0;
  std::copy(text.begin(), text.end(), to);
  return text.size();
#endif
}
}  // namespace

std::string decimal_text(double value, DecimalForm form, int precision) {
  char text[kLongestField];
  const std::size_t length = write_decimal(text, value, form, precision);
  if (length == 0) return "%";
  return {text, length};
}

std::string shortest_decimal_text(double value) {
#if KOVIR_FLOAT_TO_CHARS
  if (!std::isfinite(value) || std::fabs(value) >= 9007199254740992.0) {
    return decimal_text(value, DecimalForm::General, 17);
  }
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return {text, end};
#else
  return c_library::shortest_decimal_text(value);
#endif
}

std::string float_chars(float value, FloatForm form) {
#if KOVIR_FLOAT_TO_CHARS
  if (!std::isfinite(value)) return decimal_text(static_cast<double>(value), DecimalForm::Fixed, 0);
  char text[64];
  const auto [end, error] =
      form == FloatForm::Shortest
          ? std::to_chars(text, text + sizeof text, value)
          : std::to_chars(text, text + sizeof text, value,
                          form == FloatForm::Fixed      ? std::chars_format::fixed
                          : form == FloatForm::Exponent ? std::chars_format::scientific
                                                        : std::chars_format::general);
  if (error == std::errc{}) return {text, end};
#endif
  return c_library::float_chars(value, form);
}

std::string float_chars(float value, FloatForm form, int precision) {
#if KOVIR_FLOAT_TO_CHARS
  if (std::isfinite(value)) {
    char text[kLongestField];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value,
                      form == FloatForm::Fixed      ? std::chars_format::fixed
                      : form == FloatForm::Exponent ? std::chars_format::scientific
                                                    : std::chars_format::general,
                      precision);
    if (error == std::errc{}) return {text, end};
  }
#endif
  return c_library::float_chars(value, form, precision);
}

NumberReading read_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool any_digit = false;
  while (i < text.size() && is_digit(text[i])) {
    number += text[i++];
    any_digit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && is_digit(text[i])) {
      number += text[i++];
      any_digit = true;
    }
  }
  if (!any_digit) return {};
  // An exponent counts only when digits follow it ("12E" reads as 12).
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exponent_digit = false;
    while (j < text.size() && is_digit(text[j])) {
      exponent += text[j++];
      exponent_digit = true;
    }
    if (exponent_digit) number += exponent;
  }
  errno = 0;
  const double value = read_c_number(number);
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) {
    return {0.0F, false};
  }
  return {static_cast<float>(value), true};
}

std::string number_text(float value) {
  if (value == 0.0F || std::isnan(value)) return " 0";
  // The sign's place, then the digits, written once into the text.
  char text[kLongestField + 1];
  text[0] = value < 0 ? '-' : ' ';
  char* const digits = text + 1;
  const float magnitude = std::fabs(value);
  if (magnitude == std::floor(magnitude) && magnitude < 1e7F) {
    // A whole number below 10^7 is its digits, as %.0f writes them.
    const auto end =
        std::to_chars(digits, text + sizeof text, static_cast<std::uint32_t>(magnitude)).ptr;
    return {text, end};
  }
  const auto wide = static_cast<double>(magnitude);
  if (magnitude >= 1e7F || magnitude < 0.01F) {
    // Exponent form with at most seven significant digits, trailing zeros dropped.
    const std::string_view written(digits, write_decimal(digits, wide, DecimalForm::Exponent, 6));
    const std::size_t e = std::min(written.find('E'), written.size());
    std::string_view mantissa = written.substr(0, e);
    const std::string_view exponent = written.substr(e);  // E+07
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.remove_suffix(1);
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.remove_suffix(1);
    std::string shown;
    shown.reserve(1 + mantissa.size() + exponent.size());
    shown += text[0];
    shown += mantissa;
    shown += exponent;
    return shown;
  }
  // Seven significant digits, no trailing zeros, no leading zero before the point.
  std::string_view written(digits, write_decimal(digits, wide, DecimalForm::General, 7));
  if (written.find('.') != std::string_view::npos) {
    while (written.back() == '0') written.remove_suffix(1);
    if (written.back() == '.') written.remove_suffix(1);
  }
  if (written.size() > 1 && written[0] == '0' && written[1] == '.') written.remove_prefix(1);
  // The sign goes just before the digits that are kept.
  char* const first = digits + (written.data() - digits) - 1;
  *first = text[0];
  return {first, written.size() + 1};
}
std::string number_item(float value) {
  return number_text(value) + " ";
}

std::string fixed_field(float value, int width, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::nearbyint(static_cast<double>(value) * scale) / scale;
  std::string text = decimal_text(rounded, DecimalForm::Fixed, decimals);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  if (static_cast<int>(text.size()) > width) text = "%" + text;
  return text;
}

}  // namespace kovir
