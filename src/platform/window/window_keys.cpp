/*
 * Turns SDL events into the program's keys along two paths. A key press is tested for the window's
 * own combinations, then for desktop shortcuts, and only then looked up among the keys without
 * text; printable characters come from text events alone.
 */
#include "platform/window/window_keys.h"

#include "shell/cp437.h"

namespace kovir {

std::optional<Key> key_of(const SDL_Keysym& sym) {
  switch (sym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::character(kEnter);
    case SDLK_ESCAPE:
      return Key::character(kEsc);
    case SDLK_BACKSPACE:
      return Key::character(kBackspace);
    case SDLK_TAB:
      return Key::character(9);
    case SDLK_UP:
      return Key::special(ExtendedKey::Up);
    case SDLK_DOWN:
      return Key::special(ExtendedKey::Down);
    case SDLK_LEFT:
      return Key::special(ExtendedKey::Left);
    case SDLK_RIGHT:
      return Key::special(ExtendedKey::Right);
    case SDLK_HOME:
      return Key::special(ExtendedKey::Home);
    case SDLK_END:
      return Key::special(ExtendedKey::End);
    case SDLK_INSERT:
      return Key::special(ExtendedKey::Insert);
    case SDLK_DELETE:
      return Key::special(ExtendedKey::Delete);
    case SDLK_PAGEUP:
      return Key::special(ExtendedKey::PageUp);
    case SDLK_PAGEDOWN:
      return Key::special(ExtendedKey::PageDown);
    default:
      break;
  }
  if (sym.sym >= SDLK_F1 && sym.sym <= SDLK_F11) {
    // Needs F1 to F11 to be consecutive in ExtendedKey, as they are in SDL: SDLK_F3 is 2 past
    // SDLK_F1, so it gives F1 + 2.
    return Key::special(
        static_cast<ExtendedKey>(static_cast<int>(ExtendedKey::F1) + (sym.sym - SDLK_F1)));
  }
  // A letter ends here: its text event carries it, and a key from here too would type it twice.
  return std::nullopt;
}

PlatformKey platform_key_of(const SDL_Keysym& sym) {
  if ((sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER) && (sym.mod & KMOD_ALT) != 0) {
    return PlatformKey::FullScreen;
  }
  if (sym.sym == SDLK_F12) return PlatformKey::SavePage;
  if (sym.sym == SDLK_c && (sym.mod & KMOD_CTRL) != 0 && (sym.mod & (KMOD_ALT | KMOD_GUI)) == 0) {
    return PlatformKey::CopyText;
  }
  return PlatformKey::ProgramKey;
}

std::vector<Key> program_keys_of(const SDL_Event& event) {
  std::vector<Key> keys;
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& sym = event.key.keysym;
    if (platform_key_of(sym) != PlatformKey::ProgramKey) return keys;
    // Control and Alt with a letter are the desktop's, not the program's.
    if ((sym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0 && sym.sym < 128 &&
        sym.sym != SDLK_RETURN && sym.sym != SDLK_ESCAPE && sym.sym != SDLK_BACKSPACE) {
      // Tab (9) and Delete (127) are below 128 too, so Ctrl+Tab gives nothing, while Ctrl+Left
      // still arrives as Left.
      return keys;
    }
    if (const auto key = key_of(sym)) keys.push_back(*key);
  } else if (event.type == SDL_TEXTINPUT) {
    for (const char c : to_cp437(event.text.text)) {
      // Where char is signed, codes from 128 up are negative and would fail the test against 32.
      const auto code = static_cast<unsigned char>(c);
      if (code >= 32) keys.push_back(Key::character(code));
    }
  }
  return keys;
}

}  // namespace kovir
