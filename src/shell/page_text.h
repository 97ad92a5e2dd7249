#pragma once
// The page's text as a user would copy it: each text cell read back by matching its pixels with
// the font's glyphs, in UTF-8 (box lines, ■ ► ◄ as their own characters).

#include <string>

#include "shell/page.h"

namespace kovir {

// The rows of the text grid, each without its trailing blanks and ended by a line end. A cell
// that holds a drawing rather than a character reads as a blank.
std::string page_text(const Page& page);

}  // namespace kovir
