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

  Layouts& layouts_;
  std::size_t place_count_ = 0;
  // For each place on the path, the places before it next to it in the grid, and the furthest
  // place next to it (any later one).
  std::vector<std::array<std::int32_t, 4>> earlier_;
  std::vector<std::int32_t> furthest_;
  std::vector<std::uint8_t> owner_;
  std::vector<Step> steps_;
  std::size_t laid_ = 0;
  std::uint16_t placed_set_ = 0;
  std::array<std::uint16_t, 16> positive_{};  // the pairs with a positive value
};

}  // namespace kovir::study
