/*
 * Saves a page twice under one free number: pixel for pixel, and stretched to 1280 x 960. The page
 * is converted to RGB once; numbers are then tried from 1 upwards until neither name is taken and
 * the page-sized name can be created. A file is first created empty and then filled by write_png.
 */
#include "platform/page_snapshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/png_file.h"

namespace kovir {

namespace {
// Creates the file only if it does not exist yet, so no earlier snapshot is ever overwritten.
bool claim(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

RgbImage scaled_to_4x3(const RgbImage& page) {
  // 640 x 350 becomes 1280 x 960 and 320 x 200 becomes 1280 x 960: whole pixels, nearest.
  RgbImage out;
  out.width = 1280;
  out.height = 960;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    // Rounds down to a source row: for a 350-row page, y = 959 gives 959 * 350 / 960 = 349, the
    // last row.
    const int sy = y * page.height / out.height;
    for (int x = 0; x < out.width; ++x) {
      const int sx = x * page.width / out.width;
      for (int k = 0; k < 3; ++k) {
        out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3 + k] =
            page.rgb[(static_cast<std::size_t>(sy) * page.width + sx) * 3 + k];
      }
    }
  }
  return out;
}
}  // namespace

std::string save_page_snapshot(const Page& page, const std::string& folder) {
  const RgbImage image = page_image(page);
  for (int n = 1; n < 100000; ++n) {
    const std::string stem = folder + "/kovir-" + std::to_string(n);
    if (::access((stem + ".png").c_str(), F_OK) == 0 ||
        ::access((stem + "-4x3.png").c_str(), F_OK) == 0) {
      continue;
    }
    // Another program may take the name after the check above; the exclusive create then fails and
    // the next number is tried.
    if (!claim(stem + ".png")) continue;
    try {
      write_png(stem + ".png", image);
      if (claim(stem + "-4x3.png")) write_png(stem + "-4x3.png", scaled_to_4x3(image));
    } catch (const std::runtime_error&) {
      return {};
    }
    return stem + ".png";
  }
  return {};
}

}  // namespace kovir
