#pragma once
// Small helpers the screens share: writing at a text position, erasing with blanks, and the
// first-character test of numeric replies.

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
