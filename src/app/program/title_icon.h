#pragma once
// The program's icon: the title's block K, as the title screen draws it, scaled to a square of
// `size_px` (the window's icon and the desktop's are the same picture).

#include "platform/files/png_file.h"

namespace kovir {

RgbImage title_icon(int size_px);

}  // namespace kovir
