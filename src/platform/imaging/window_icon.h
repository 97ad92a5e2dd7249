#pragma once
// The window's icon: a square cut from a page and scaled the way the window scales the page, so
// that it looks as it does on the screen at 4:3.

#include "platform/files/png_file.h"
#include "shell/page.h"

namespace kovir {

RgbImage icon_from_page(const Page& page, PixelBox square, int size_px);

}  // namespace kovir
