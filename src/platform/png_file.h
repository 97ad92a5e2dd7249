#pragma once
// The page as a PNG: one pixel per page pixel, in the display colours it shows.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/page.h"

namespace kovir {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
};

RgbImage page_image(const Page& page);
// Throws std::runtime_error when the file cannot be written.
void write_png(const std::string& path, const RgbImage& image);
RgbImage read_png(const std::string& path);

}  // namespace kovir
