/*
 * Draws the title's letters on a page of its own, with no machine or window, and cuts the icon
 * from it; box corners are inclusive, hence the 1 taken off.
 */
#include "app/program/title_icon.h"

#include "info/title_screen.h"
#include "platform/files/console_fonts.h"
#include "platform/imaging/window_icon.h"

namespace kovir {

RgbImage title_icon(int size_px) {
  Page page(large_console_font(), small_console_font());
  page.fill_box(0, 0, page.width_px() - 1, page.height_px() - 1, 11);  // the title's page colour
  draw_block_letters(page);
  return icon_from_page(page, kLetterKSquare, size_px);
}

}  // namespace kovir
