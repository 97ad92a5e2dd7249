#pragma once
// Numbers in the run's JSON files: a whole value as a whole number (1 rather than 1.0), any
// other as the float or double it is, so that a float keeps its own shortest text.

#include <cmath>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace kovir {

template <typename Value>
nlohmann::ordered_json json_number(Value value) {
  static_assert(std::is_floating_point_v<Value>);
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < Value(1e15)) {
    return static_cast<long long>(value);
  }
  return value;
}

}  // namespace kovir
