// kovir-number-texts [COUNT [--list]]: the numbers' writing and reading for COUNT values (floats of
// every exponent, doubles, times of day) from a fixed sequence, summed up as one hash of every
// text. Built for the building machine and for WebAssembly: the two must print the same line, so
// that the browser's C library writes every number as the desktop's does (which the unit tests hold
// against to_chars and from_chars).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/numbers.h"

namespace {

std::uint64_t next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The value of these bits (the browser's standard library has no std::bit_cast).
template <class To, class From>
To bits_as(From bits) {
  To value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct Hash {
  std::uint64_t value = 0xCBF29CE484222325ULL;
  bool list = false;  // every text on a line of its own as well, to find where two runs differ
  void add(const std::string& text) {
    if (list) std::printf("%s\n", text.c_str());
    for (const char c : text) value = (value ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    value = (value ^ 0xFFU) * 0x100000001B3ULL;
  }
};

void write_all_forms(Hash& hash, double value) {
  using kovir::DecimalForm;
  hash.add(kovir::decimal_text(value, DecimalForm::Fixed, 0));
  hash.add(kovir::decimal_text(value, DecimalForm::Fixed, 1));
  hash.add(kovir::decimal_text(value, DecimalForm::Fixed, 2));
  hash.add(kovir::decimal_text(value, DecimalForm::Exponent, 6));
  const std::string general = kovir::decimal_text(value, DecimalForm::General, 7);
  hash.add(general);
  const auto read = kovir::whole_decimal(general);
  hash.add(read ? kovir::decimal_text(*read, DecimalForm::Exponent, 16) : "-");
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  std::uint64_t state = 20261225;
  Hash hash;
  hash.list = argc > 2 && std::string(argv[2]) == "--list";
  for (long i = 0; i < count; ++i) {
    const std::uint64_t bits = next(state);
    write_all_forms(hash, static_cast<double>(bits_as<float>(static_cast<std::uint32_t>(bits))));
    write_all_forms(hash, bits_as<double>(bits));
    const double time_of_day = static_cast<double>(bits % 86400000000ULL) / 1e6;
    hash.add(kovir::shortest_decimal_text(time_of_day));
    hash.add(kovir::number_text(static_cast<float>(time_of_day)));
  }
  std::printf("%ld values: %016llx\n", count, static_cast<unsigned long long>(hash.value));
  return 0;
}
