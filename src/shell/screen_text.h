#pragma once
// Small helpers the screens share: writing at a text position, erasing with blanks, waiting for
// one of a few keys, and the first-character test of numeric replies.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/machine.h"

namespace kovir {

inline void write_at(Machine& m, int row, int column, std::string_view text) {
  m.console().locate(row, column);
  m.console().write(text);
}

inline void write_line_at(Machine& m, int row, int column, std::string_view text) {
  m.console().locate(row, column);
  m.console().write_line(text);
}

inline void blanks_at(Machine& m, int row, int column, int count) {
  write_at(m, row, column, std::string(static_cast<std::size_t>(count), ' '));
}

inline std::string read_reply_at(Machine& m, int row, int column) {
  m.console().locate(row, column);
  return m.console().read_line();
}

// Reads keys until one of `codes` comes, and returns that code; every other key is taken and
// dropped. `before_each_read`, when given, runs before every read (a prompt drawn again for
// each key).
inline int read_one_of(Machine& m, std::initializer_list<int> codes,
                       const std::function<void()>& before_each_read = nullptr) {
  while (true) {
    if (before_each_read) before_each_read();
    const Key key = m.read_key();
    for (const int code : codes) {
      if (key.is(code)) return code;
    }
  }
}

// Letter codes are compared in capitals: the letters a to z of a reply, and only they, are
// turned into A to Z.
inline std::string in_capitals(std::string reply) {
  for (char& c : reply) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return reply;
}

// Numeric replies must begin with one of the digits 1 to 9.
inline bool starts_with_digit_1_to_9(std::string_view reply) {
  return !reply.empty() && reply[0] >= '1' && reply[0] <= '9';
}

}  // namespace kovir
