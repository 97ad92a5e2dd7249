/*
 * Starts SDL with no subsystem, throwing if that fails, and reports failed calls by their label.
 */
#include "platform/window/window_sdl.h"

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

namespace kovir {

SdlLibrary::SdlLibrary() {
  if (SDL_Init(0) != 0)
    throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
}

SdlLibrary::~SdlLibrary() {
  SDL_Quit();
}

void report_sdl_failure(const char* what) {
  static std::set<std::string> reported;
  // The label alone is remembered, so a later, different error under the same label stays silent.
  if (reported.insert(what).second) std::fprintf(stderr, "kovir: %s: %s\n", what, SDL_GetError());
}
bool checked(int result, const char* what) {
  if (result == 0) return true;
  report_sdl_failure(what);
  return false;
}

}  // namespace kovir
