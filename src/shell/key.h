#pragma once
// A key press: a character code (Enter 13, Esc 27, Backspace 8, Space 32, letters, digits …) or
// an extended key (arrows, Home, End, Delete, function keys), which is none of those.

#include <cstdint>

namespace kovir {

enum class ExtendedKey : std::uint8_t {
  None,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Insert,
  Delete,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
};

struct Key {
  int code = 0;  // character code 1 to 255 when extended is None
  ExtendedKey extended = ExtendedKey::None;

  static constexpr Key character(int c) { return Key{c, ExtendedKey::None}; }
  static constexpr Key special(ExtendedKey e) { return Key{0, e}; }
  constexpr bool is(int c) const { return extended == ExtendedKey::None && code == c; }
  constexpr bool operator==(const Key&) const = default;
};

inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kBackspace = 8;
inline constexpr int kSpace = 32;

}  // namespace kovir
