#pragma once
// Every rounding, reading and writing rule for the program's numbers in one place.
// Program values are single precision; a whole-number argument is the nearest whole number with
// halves going to the even neighbour, and a loop "from 1 up to x" stops at the floor of x.

#include <optional>
#include <string>
#include <string_view>

namespace kovir {

// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
float nearest_whole(float value);

// Nearest whole number as an int, for indices and bounds; clamped to the int range.
int nearest_index(float value);

// Largest whole number not above the value: the last pass of a loop "1 up to value".
int loop_last(float value);

// The decimal number at the start of a text: optional blanks, optional sign, digits, optional
// point and fraction, optional exponent. The rest is ignored; no number reads as 0.
struct NumberReading {
  float value = 0.0F;
  bool in_range = true;  // false when the number is beyond the single-precision range
};
NumberReading read_number(std::string_view text);

// A double as printf's %.*f, %.*E or %.*G writes it in the "C" locale, whatever the locale of
// the program: the exact binary value rounded to `precision` digits (halves to even), "inf" and
// "nan" in small letters (a NaN without its sign). "%" for a text longer than any field (500
// characters).
enum class DecimalForm { Fixed, Exponent, General };
std::string decimal_text(double value, DecimalForm form, int precision);

// The shortest text that reads back as exactly `value`, as std::to_chars writes it with no form
// given (fixed or exponent form, whichever is shorter, fixed on a tie), for magnitudes below 2^53;
// larger ones as printf's %.17g.
std::string shortest_decimal_text(double value);

// A float as std::to_chars writes it, also where the standard library has no floating-point
// to_chars: in `form` with no precision, the shortest text in that form that reads back as
// exactly `value` (Shortest: fixed or exponent form, whichever is shorter, fixed on a tie); with
// a precision, as printf's %.*f, %.*e or %.*g writes it. Infinities and NaNs as "inf", "-inf"
// and "nan".
enum class FloatForm { Shortest, Fixed, Exponent, General };
std::string float_chars(float value, FloatForm form);
std::string float_chars(float value, FloatForm form, int precision);

// The whole text as one decimal number, read as std::from_chars reads it in its general form: an
// optional minus, digits with an optional point and fraction and an optional exponent, or inf,
// infinity, nan, nan(...) in any case. nullopt when the text holds anything else, or a number
// beyond the range of a double.
std::optional<double> whole_decimal(std::string_view text);

// The same texts as decimal_text, shortest_decimal_text and float_chars, written through the C
// library's printf alone: what those use where the standard library has no floating-point
// to_chars (the browser's), and std::to_chars elsewhere. Built everywhere, so that the tests hold
// the two writings equal where both are there.
namespace c_library {
std::string decimal_text(double value, DecimalForm form, int precision);
std::string shortest_decimal_text(double value);
std::string float_chars(float value, FloatForm form);
std::string float_chars(float value, FloatForm form, int precision);
}  // namespace c_library

// A number as the screen and the printer show it, without the trailing blank of an item:
// a blank or a minus sign, then the digits; whole values have no decimal point.
std::string number_text(float value);

// A number as a screen or printer item: number_text and a trailing blank.
std::string number_item(float value);

// Fixed-point field such as "###.#": right-aligned in `width` characters with `decimals`
// fraction digits, the value rounded half to even at that digit. A value too wide gets "%" first.
std::string fixed_field(float value, int width, int decimals);

}  // namespace kovir
