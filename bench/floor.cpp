#include "floor.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace kovir {

unsigned floor_pass(Table<LayoutCell>& grid, LayoutCell value) {
  const std::ptrdiff_t stride = grid.columns();
  LayoutCell* cells = grid.data();
  for (int r = 1; r <= kLargestRows; ++r) {
    LayoutCell* row = cells + r * stride;
    for (int c = 1; c <= kLargestColumns; ++c) row[c] = value;
  }
  // Keeps the compiler from reading back what it knows it wrote.
  asm volatile("" : : "r"(cells) : "memory");
  unsigned differences = 0;
  for (int r = 1; r <= kLargestRows; ++r) {
    const LayoutCell* row = cells + r * stride;
    const LayoutCell* above = row - stride;
    // At most 2 x 118 a row: a byte holds the row's count, so the compare stays sixteen wide.
    std::uint8_t in_row = 0;
    for (int c = 1; c <= kLargestColumns; ++c) {
      in_row = static_cast<std::uint8_t>(in_row + (row[c] != row[c - 1]) + (row[c] != above[c]));
    }
    differences += in_row;
  }
  return differences;
}

unsigned vector_pass(Table<LayoutCell>& grid, LayoutCell value) {
  const std::ptrdiff_t stride = grid.columns();
  LayoutCell* cells = grid.data();
  constexpr int kWhole = kLargestColumns / 16 * 16;  // 112: seven vectors a row, then six squares
  const __m128i fill = _mm_set1_epi8(static_cast<char>(value));
  for (int r = 1; r <= kLargestRows; ++r) {
    LayoutCell* row = cells + r * stride;
    for (int c = 1; c <= kWhole; c += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + c), fill);
    }
    // The last sixteen squares of the row, overlapping the ones before.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + kLargestColumns - 15), fill);
  }
  asm volatile("" : : "r"(cells) : "memory");
  // The last vector of a row counts only its squares past the seven whole vectors.
  alignas(16) std::uint8_t tail_bytes[16] = {};
  for (int k = 16 - (kLargestColumns - kWhole); k < 16; ++k) tail_bytes[k] = 0xFF;
  const __m128i tail = _mm_load_si128(reinterpret_cast<const __m128i*>(tail_bytes));
  __m128i total = _mm_setzero_si128();
  for (int r = 1; r <= kLargestRows; ++r) {
    const LayoutCell* row = cells + r * stride;
    const LayoutCell* above = row - stride;
    __m128i equal = _mm_setzero_si128();  // minus the number of equal neighbours, per byte
    const auto count = [&](int c, __m128i keep) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
      const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c - 1));
      const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + c));
      equal = _mm_add_epi8(equal, _mm_and_si128(_mm_cmpeq_epi8(here, left), keep));
      equal = _mm_add_epi8(equal, _mm_and_si128(_mm_cmpeq_epi8(here, up), keep));
    };
    const __m128i all = _mm_set1_epi8(-1);
    for (int c = 1; c <= kWhole; c += 16) count(c, all);
    count(kLargestColumns - 15, tail);
    // Each byte is -(equal count), at most 16 in magnitude: negate and add the bytes up.
    total = _mm_add_epi64(
        total, _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), equal), _mm_setzero_si128()));
  }
  const auto equal_pairs = static_cast<unsigned>(_mm_cvtsi128_si32(total)) +
                           static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
  return 2U * kLargestColumns * kLargestRows - equal_pairs;
}

}  // namespace kovir
