#include "shell/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

namespace kovir {
namespace {

TEST(Numbers, NearestWholeGoesToTheEvenNeighbourOnHalves) {
  const struct {
    float value;
    float nearest;
  } cases[] = {{0.5F, 0},   {1.5F, 2},   {2.5F, 2}, {3.5F, 4},  {-2.5F, -2}, {2.04F, 2},
               {62.5F, 62}, {63.5F, 64}, {2.6F, 3}, {0.49F, 0}, {7.0F, 7},   {-0.6F, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(nearest_whole(c.value), c.nearest) << c.value;
    EXPECT_EQ(nearest_index(c.value), static_cast<int>(c.nearest)) << c.value;
  }
}

TEST(Numbers, LoopLastIsTheFloor) {
  EXPECT_EQ(loop_last(2.04F), 2);
  EXPECT_EQ(loop_last(2.5F), 2);
  EXPECT_EQ(loop_last(2.999F), 2);
  EXPECT_EQ(loop_last(3.0F), 3);
  EXPECT_EQ(loop_last(0.84F), 0);
  EXPECT_EQ(loop_last(-0.5F), -1);
  EXPECT_EQ(loop_last(1e30F), INT32_MAX);
}

TEST(Numbers, ReadsTheNumberAtTheStartOfAText) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"100", 100},
      {"12abc", 12},
      {"5 departments", 5},
      {"", 0},
      {"abc", 0},
      {".5", 0.5F},
      {"2.5", 2.5F},
      {"1E3", 1000},
      {"1e-3", 0.001F},
      {"12E", 12},
      {"12E+", 12},
      {"-7", -7},
      {"  42", 42},
      {"3.", 3},
      {"0", 0},
      {"1,5", 1},
      {"1234567890", 1234567890.0F},
      {"20.4", 20.4F},
      {"1.5e2x", 150},
  };
  for (const auto& c : cases) {
    const NumberReading r = read_number(c.text);
    EXPECT_TRUE(r.in_range) << c.text;
    EXPECT_FLOAT_EQ(r.value, c.value) << c.text;
  }
}

TEST(Numbers, ANumberBeyondSinglePrecisionIsOutOfRange) {
  for (const char* text : {"1E39", "9E99", "-1e40", "99999999999999999999999999999999999999999"}) {
    EXPECT_FALSE(read_number(text).in_range) << text;
  }
  EXPECT_TRUE(read_number("3.4E38").in_range);
  EXPECT_TRUE(read_number("1E-50").in_range);  // too small only underflows to 0
}

TEST(Numbers, WritesNumbersAsTheScreenShowsThem) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0, " 0"},
               {5, " 5"},
               {-1024, "-1024"},
               {256, " 256"},
               {12.5F, " 12.5"},
               {0.5F, " .5"},
               {-0.25F, "-.25"},
               {1234567, " 1234567"},
               {9999999, " 9999999"},
               {12345678, " 1.234568E+07"},
               {1e10F, " 1E+10"},
               {2.04F, " 2.04"},
               {-1888, "-1888"},
               {100.25F, " 100.25"}};
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
  EXPECT_EQ(number_item(256), " 256 ");
  EXPECT_EQ(number_item(-5), "-5 ");
}

// number_text as the screens first wrote it, every text made through the C library's printf: the
// yardstick of the shorter writing that the program uses.
std::string number_text_through_printf(float value) {
  if (value == 0.0F || std::isnan(value)) return " 0";
  const std::string sign = value < 0 ? "-" : " ";
  const float magnitude = std::fabs(value);
  const auto wide = static_cast<double>(magnitude);
  if (magnitude == std::floor(magnitude) && magnitude < 1e7F) {
    return sign + c_library::decimal_text(wide, DecimalForm::Fixed, 0);
  }
  if (magnitude >= 1e7F || magnitude < 0.01F) {
    const std::string text = c_library::decimal_text(wide, DecimalForm::Exponent, 6);
    const auto e = std::min(text.find('E'), text.size());
    std::string mantissa = text.substr(0, e);
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    return sign + mantissa + text.substr(e);
  }
  std::string text = c_library::decimal_text(wide, DecimalForm::General, 7);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  return sign + text;
}

// Any float, floats of few significant bits (whole numbers, halves: the ties of the rounding to
// seven digits), the areas and ratings of problems, and the edges of the three forms.
TEST(Numbers, NumberTextIsTheCLibrarysTextForMillionsOfValues) {
  std::mt19937 bits(20270103);
  int mismatches = 0;
  long long compared = 0;
  const auto compare = [&](float value) {
    const std::string expected = number_text_through_printf(value);
    const std::string got = number_text(value);
    ++compared;
    if (got != expected && ++mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << value << ": '" << got << "' where printf writes '"
                    << expected << "'";
    }
  };
  for (int i = 0; i < 1000000; ++i) {
    const auto word = static_cast<std::uint32_t>(bits());
    compare(std::bit_cast<float>(word));
    compare(std::bit_cast<float>(word & 0xFFFF0000U));
    compare(static_cast<float>(word % 20000001) / 8.0F - 1250000.0F);
  }
  for (const float edge :
       {0.01F, 0.0099999998F, 1e7F, 9999999.0F, 8388607.5F, 0.099999994F, 999999.94F, FLT_MAX,
        FLT_MIN, FLT_TRUE_MIN, -0.0F, HUGE_VALF, -HUGE_VALF, std::nanf("")}) {
    compare(edge);
    compare(-edge);
  }
  EXPECT_EQ(mismatches, 0) << "of " << compared;
  EXPECT_EQ(number_text(HUGE_VALF), " inf");
  EXPECT_EQ(number_text(-HUGE_VALF), "-inf");
}

TEST(Numbers, FixedFieldRoundsAndAligns) {
  EXPECT_EQ(fixed_field(45.3F, 5, 1), " 45.3");
  EXPECT_EQ(fixed_field(0, 5, 1), "  0.0");
  EXPECT_EQ(fixed_field(6.2F, 5, 1), "  6.2");
  EXPECT_EQ(fixed_field(99.9F, 5, 1), " 99.9");
  EXPECT_EQ(fixed_field(1000.5F, 5, 1), "%1000.5");
}

// A user's locale with a decimal comma changes nothing the program reads or writes.
TEST(Numbers, ReadAndWrittenTheSameUnderACommaLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/bootstrap generates it";
  const NumberReading reading = read_number("12.75");
  const std::string text = number_text(12.75F);
  const std::string exponent = number_text(1.5e9F);
  const std::string field = fixed_field(1234.5F, 7, 1);
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_FLOAT_EQ(reading.value, 12.75F);
  EXPECT_EQ(text, " 12.75");
  EXPECT_EQ(exponent, " 1.5E+09");
  EXPECT_EQ(field, " 1234.5");
}

// The standard library's to_chars, the yardstick: what the numbers were first written with.
std::string to_chars_text(double value, DecimalForm form, int precision) {
  if (std::isnan(value)) return "nan";  // written without its sign, which WebAssembly drops
  char buffer[512];
  const std::chars_format format = form == DecimalForm::Fixed      ? std::chars_format::fixed
                                   : form == DecimalForm::Exponent ? std::chars_format::scientific
                                                                   : std::chars_format::general;
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (error != std::errc{}) return "%";
  std::string text(buffer, end);
  if (form != DecimalForm::Fixed) {
    for (char& c : text) {
      if (c == 'e') c = 'E';
    }
  }
  return text;
}

// The decimal writing compiles where the standard library has no floating-point to_chars (the
// browser's build), where it is printf's; both writings must give to_chars's text for every value:
// the program's own floats over every exponent (whole, halves, ties of rounding), doubles besides,
// in each form and precision that the screens and the printer use.
TEST(Numbers, DecimalTextIsToCharsTextForMillionsOfValues) {
  std::mt19937_64 bits(20261225);
  struct Use {
    DecimalForm form;
    int precision;
  };
  constexpr Use kUses[] = {{DecimalForm::Fixed, 0},
                           {DecimalForm::Fixed, 1},
                           {DecimalForm::Fixed, 2},
                           {DecimalForm::Exponent, 6},
                           {DecimalForm::General, 7}};
  long long compared = 0;
  int mismatches = 0;
  const auto compare = [&](double value) {
    for (const Use& use : kUses) {
      const std::string expected = to_chars_text(value, use.form, use.precision);
      for (const std::string& got : {decimal_text(value, use.form, use.precision),
                                     c_library::decimal_text(value, use.form, use.precision)}) {
        ++compared;
        if (got != expected && ++mismatches <= 10) {
          ADD_FAILURE() << "value " << std::hexfloat << value << " precision " << use.precision
                        << ": " << got << " where to_chars writes " << expected;
        }
      }
    }
  };
  for (int i = 0; i < 400000; ++i) {
    // Any float, and floats of few significant bits (whole numbers, halves, quarters: the ties
    // of every rounding).
    const auto word = static_cast<std::uint32_t>(bits());
    compare(static_cast<double>(std::bit_cast<float>(word)));
    compare(static_cast<double>(std::bit_cast<float>(word & 0xFFFF0000U)));
  }
  for (int i = 0; i < 100000; ++i) {
    compare(std::bit_cast<double>(bits()));
    compare(static_cast<double>(static_cast<std::int32_t>(bits() % 20000001) - 10000000) / 8.0);
  }
  for (const double special : {0.0, -0.0, 0.5, 1.5, 2.5, 0.125, 0.05, 1e7, 9999999.5,
                               static_cast<double>(FLT_MAX), static_cast<double>(FLT_MIN), DBL_MAX,
                               DBL_MIN, HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan("")}) {
    compare(special);
  }
  EXPECT_EQ(mismatches, 0) << "of " << compared;
  EXPECT_GT(compared, 5'000'000);
}

// Key scripts read their seconds with this where the standard library has no floating-point
// from_chars: it takes and refuses the very texts that from_chars takes and refuses, and reads
// the same values, for numbers as people and programs write them and for random scraps.
TEST(Numbers, WholeDecimalReadsAsFromCharsReads) {
  std::mt19937_64 bits(86400);
  const auto from_chars_reading = [](const std::string& text) -> std::optional<double> {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  int mismatches = 0;
  int read = 0;
  const auto compare = [&](const std::string& text) {
    const std::optional<double> expected = from_chars_reading(text);
    const std::optional<double> got = whole_decimal(text);
    if (expected) ++read;
    const bool same =
        expected.has_value() == got.has_value() &&
        (!expected ||
         std::bit_cast<std::uint64_t>(*expected) == std::bit_cast<std::uint64_t>(*got) ||
         (std::isnan(*expected) && std::isnan(*got)));
    if (!same && ++mismatches <= 10) {
      ADD_FAILURE() << "'" << text << "': " << (got ? std::to_string(*got) : std::string("refused"))
                    << " where from_chars "
                    << (expected ? "reads " + std::to_string(*expected) : std::string("refuses"));
    }
  };
  constexpr std::string_view kScraps = "0123456789..eE+-- infINFnatyNA()_x";
  for (int i = 0; i < 300000; ++i) {
    std::string scrap(1 + bits() % 10, ' ');
    for (char& c : scrap) c = kScraps[bits() % kScraps.size()];
    compare(scrap);
    char written[64];
    const double value = std::bit_cast<double>(bits());
    std::snprintf(written, sizeof written, i % 2 ? "%.*g" : "%.*f", static_cast<int>(bits() % 18),
                  i % 3 ? value : static_cast<double>(static_cast<float>(bits() % 100000) / 64));
    compare(written);
  }
  for (const char* text : {"0",
                           "-0",
                           "5",
                           "86400",
                           "0.5",
                           ".5",
                           "5.",
                           ".",
                           "",
                           "-",
                           "+5",
                           " 5",
                           "5 ",
                           "1e5",
                           "1e",
                           "1e+",
                           "1E-5",
                           "0x10",
                           "inf",
                           "-INF",
                           "Infinity",
                           "infinit",
                           "nan",
                           "NaN(12_ab)",
                           "nan(",
                           "nan()",
                           "1e308",
                           "1e309",
                           "1e-320",
                           "1e-400",
                           "2.2250738585072014e-308",
                           "4.9e-324"}) {
    compare(text);
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(read, 250000);
}

// A recording keeps each clock value the program read as the shortest text that reads back
// exactly; it is written where the standard library has no floating-point to_chars, and here it
// is to_chars's text: for times of day as the clocks give them and for any double below 2^53.
TEST(Numbers, ShortestDecimalTextIsToCharsShortestText) {
  std::mt19937_64 bits(41000);
  int mismatches = 0;
  int compared = 0;
  const auto compare = [&](double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const std::string expected(buffer, end);
    for (const std::string& got :
         {shortest_decimal_text(value), c_library::shortest_decimal_text(value)}) {
      ++compared;
      if (got != expected && ++mismatches <= 10) {
        ADD_FAILURE() << std::hexfloat << value << ": " << got << " where to_chars writes "
                      << expected;
      }
    }
  };
  std::uniform_real_distribution<double> day(0, 86400);
  for (int i = 0; i < 100000; ++i) {
    const double time = day(bits);
    compare(time);
    compare(std::round(time * 1e6) / 1e6);  // a clock of microseconds
    compare(std::round(time * 1e3) / 1e3);
    compare(std::round(time));
    const double any = std::bit_cast<double>(bits());
    if (std::isfinite(any) && std::fabs(any) < 9007199254740992.0) compare(any);
  }
  for (const double special : {0.0, -0.0, 0.001, 0.0001, 1e-5, 123456789.0, 0.1, 86399.999999}) {
    compare(special);
  }
  EXPECT_EQ(mismatches, 0) << "of " << compared;
}

// Problem files, their messages and the run book write floats where the standard library has
// no floating-point to_chars; their texts are to_chars's, in every form it is used with: random
// bit patterns, every power of two (where the gap below is half the gap above), and the values
// of problems.
TEST(Numbers, FloatCharsIsToCharsText) {
  struct Use {
    FloatForm form;
    std::chars_format format;
    std::optional<int> precision;
  };
  const Use uses[] = {
      {FloatForm::Shortest, std::chars_format::general, std::nullopt},
      {FloatForm::Fixed, std::chars_format::fixed, std::nullopt},
      {FloatForm::Exponent, std::chars_format::scientific, std::nullopt},
      {FloatForm::General, std::chars_format::general, std::nullopt},
      {FloatForm::General, std::chars_format::general, 9},
      {FloatForm::Exponent, std::chars_format::scientific, 8},
      {FloatForm::Fixed, std::chars_format::fixed, 1},
  };
  int mismatches = 0;
  int compared = 0;
  const auto compare = [&](float value) {
    for (std::size_t u = 0; u < std::size(uses); ++u) {
      const Use& use = uses[u];
      if (use.form == FloatForm::Fixed && std::fabs(value) > 1e30F) continue;  // 40 digits
      char buffer[128];
      const auto result =
          u == 0 ? std::to_chars(buffer, buffer + sizeof buffer, value)
          : use.precision
              ? std::to_chars(buffer, buffer + sizeof buffer, value, use.format, *use.precision)
              : std::to_chars(buffer, buffer + sizeof buffer, value, use.format);
      const std::string expected(buffer, result.ptr);
      for (const std::string& got :
           {use.precision ? float_chars(value, use.form, *use.precision)
                          : float_chars(value, use.form),
            use.precision ? c_library::float_chars(value, use.form, *use.precision)
                          : c_library::float_chars(value, use.form)}) {
        ++compared;
        if (got != expected && ++mismatches <= 10) {
          ADD_FAILURE() << std::hexfloat << value << " (use " << u << "): " << got
                        << " where to_chars writes " << expected;
        }
      }
    }
  };
  std::mt19937 bits(42000);
  for (int i = 0; i < 100000; ++i) {
    const float any = std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
    if (std::isfinite(any)) compare(any);
    compare(static_cast<float>(bits() % 100000) / 10.0F);
  }
  for (int e = -149; e <= 127; ++e) {
    compare(std::ldexp(1.0F, e));
    compare(-std::ldexp(1.0F, e));
  }
  for (const float special : {0.0F, -0.0F, 0.1F, 1e10F, 3e10F, 123456.0F, 1e-5F, 0.0001F,
                              16777216.0F, FLT_MAX, FLT_MIN, FLT_TRUE_MIN}) {
    compare(special);
  }
  EXPECT_EQ(mismatches, 0) << "of " << compared;
}

}  // namespace
}  // namespace kovir
