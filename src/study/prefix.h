#pragma once
// A placement order laid position by position along the sweep path, for the searches: the pairs
// of departments that touch so far and what they are worth, and what the positions still to come
// could add at most. Squares off the path and past the last run hold no department (0), which
// touches for nothing, so the pairs met square by square are the pairs the rating counts; the
// searches rate the orders they keep with the engine's rating all the same.

#include <array>
#include <cstdint>
#include <vector>

#include "study/layouts.h"

namespace kovir::study {

class Prefix {
 public:
  explicit Prefix(Layouts& layouts);

  int placed() const { return static_cast<int>(steps_.size()); }
  std::uint16_t placed_set() const { return placed_set_; }
  // The squares laid so far: a full path lays nothing more.
  std::size_t laid() const { return laid_; }
  bool path_full() const { return laid_ >= place_count_; }

  // Lays the next position's department, and takes it off again.
  void push(int department);
  void pop();

  // The closeness values of the pairs that touch so far, once each (half the rating).
  float touching_sum() const { return steps_.empty() ? 0.0F : steps_.back().sum; }
  // At most what the departments not laid yet can add to touching_sum: every positive value
  // between two of them, and between one of them and a laid department that still borders a
  // square of the path not laid.
  float most_to_come() const;

 private:
  struct Step {
    int department = 0;
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::int32_t reach = 0;  // the furthest place on the path next to one of its squares
    float sum = 0;
    std::array<std::uint16_t, 16> touch{};
  };

  // The furthest place next to any of the places [first, end), which is not empty.
  std::int32_t furthest_of(std::int32_t first, std::int32_t end) const;

  Layouts& layouts_;
  std::size_t place_count_ = 0;
  // For each place on the path, the places before it next to it in the grid, and the furthest
  // place next to it (any later one).
  std::vector<std::array<std::int32_t, 4>> earlier_;
  std::vector<std::int32_t> furthest_;
  // A run laid from place `first` on meets only where a place of it is next to one before
  // `first`: for each place, the earliest place before it next to it (or a place past the path),
  // and the least of these over each block of kBlock places, so that a block that meets nothing
  // earlier is passed whole.
  static constexpr std::size_t kBlock = 32;
  std::vector<std::int32_t> earliest_;
  std::vector<std::int32_t> block_earliest_;
  // The furthest places over 2^k places from each place, k = 0, 1, ...: the run's reach in two
  // looks.
  std::vector<std::vector<std::int32_t>> furthest_over_;
  std::vector<std::uint8_t> owner_;
  std::vector<Step> steps_;
  std::size_t laid_ = 0;
  std::uint16_t placed_set_ = 0;
  std::array<std::uint16_t, 16> positive_{};  // the pairs with a positive value
};

}  // namespace kovir::study
