#pragma once
// F12: the page saved as kovir-N.png (the page at its own size, as kovir-replay writes it) and
// kovir-N-4x3.png (scaled up to 4:3 for documents), with the first N that overwrites nothing.

#include <string>

#include "shell/page.h"

namespace kovir {

// Returns the path of the page-sized PNG, or an empty string when nothing could be written.
std::string save_page_snapshot(const Page& page, const std::string& folder);

}  // namespace kovir
