/*
 * Turns a key press from the page into the program's key, or into nothing. Names in the table are
 * matched first; anything else must be a single character that the modifiers leave to the program
 * and that code page 437 can hold.
 */
#include "platform/web/page_keys.h"

#include <string_view>

#include "shell/cp437.h"

namespace kovir {

namespace {
struct NamedPageKey {
  std::string_view name;
  Key key;
};
// Both "Escape" and "Esc" give the same key. A longer name missing here, such as "F12", then fails
// the one-character test and is dropped.
constexpr NamedPageKey kNamedKeys[] = {
    {"Enter", Key::character(kEnter)},
    {"Escape", Key::character(kEsc)},
    {"Esc", Key::character(kEsc)},
    {"Backspace", Key::character(kBackspace)},
    {"Tab", Key::character(9)},
    {"ArrowUp", Key::special(ExtendedKey::Up)},
    {"ArrowDown", Key::special(ExtendedKey::Down)},
    {"ArrowLeft", Key::special(ExtendedKey::Left)},
    {"ArrowRight", Key::special(ExtendedKey::Right)},
    {"Home", Key::special(ExtendedKey::Home)},
    {"End", Key::special(ExtendedKey::End)},
    {"Insert", Key::special(ExtendedKey::Insert)},
    {"Delete", Key::special(ExtendedKey::Delete)},
    {"PageUp", Key::special(ExtendedKey::PageUp)},
    {"PageDown", Key::special(ExtendedKey::PageDown)},
    {"F1", Key::special(ExtendedKey::F1)},
    {"F2", Key::special(ExtendedKey::F2)},
    {"F3", Key::special(ExtendedKey::F3)},
    {"F4", Key::special(ExtendedKey::F4)},
    {"F5", Key::special(ExtendedKey::F5)},
    {"F6", Key::special(ExtendedKey::F6)},
    {"F7", Key::special(ExtendedKey::F7)},
    {"F8", Key::special(ExtendedKey::F8)},
    {"F9", Key::special(ExtendedKey::F9)},
    {"F10", Key::special(ExtendedKey::F10)},
    {"F11", Key::special(ExtendedKey::F11)},
};

// Whether a UTF-8 text is one code point.
bool one_character(std::string_view text) {
  // The first byte alone gives the expected length: "é" is C3 A9, so 2 bytes and a match, while
  // "Enter" starts below 0x80, so 1 is expected against a size of 5.
  if (text.empty()) return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.size() == length;
}
}  // namespace

std::optional<Key> program_key(const PageKey& key) {
  for (const NamedPageKey& named : kNamedKeys) {
    if (named.name != key.name) continue;
    // Control or Alt with Tab is the browser's; Enter, Esc and Backspace stay the program's.
    if (named.key.is(9) && (key.ctrl || key.alt || key.meta)) return std::nullopt;
    // Modifiers are dropped here, so Ctrl+ArrowLeft reaches the program as plain ArrowLeft.
    return named.key;
  }
  if (!one_character(key.name)) return std::nullopt;  // "Shift", "Dead", "CapsLock" …
  // AltGr characters may arrive with ctrl and alt set, so alt_graph has to override both.
  if ((key.ctrl || key.alt || key.meta) && !key.alt_graph) return std::nullopt;
  const std::string code = to_cp437(key.name);
  const auto c = static_cast<unsigned char>(code[0]);
  // A '?' that was not typed as one marks a character the code page lacks. Codes below 32 would
  // pass for control keys, as 9 would for Tab.
  if (c < 32 || (c == '?' && key.name != "?")) return std::nullopt;
  return Key::character(c);
}

}  // namespace kovir
