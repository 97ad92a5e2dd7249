#pragma once
// The type-ahead buffer: the backend presses keys into it, the program takes them out in order.

#include <cstddef>
#include <deque>
#include <optional>

#include "shell/key.h"

namespace kovir {

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 256;

  // A key press; dropped when the buffer is full, as a PC's keyboard buffer drops it.
  void press(Key key) {
    if (keys_.size() < kCapacity) keys_.push_back(key);
  }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  std::optional<Key> take() {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<Key> keys_;
};

}  // namespace kovir
