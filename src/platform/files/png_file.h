#pragma once
// The page as a PNG: one pixel per page pixel, in the display colours it shows.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/whole_file.h"
#include "shell/page.h"

namespace kovir {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
};

RgbImage page_image(const Page& page);
std::vector<std::uint8_t> encode_png(const RgbImage& image);
// The same for an image made a row at a time: `row_of` fills the 3 * width bytes of row y.
std::vector<std::uint8_t> encode_png_rows(
    int width, int height, const std::function<void(int y, std::uint8_t* rgb)>& row_of);
// The PNG written with write_file_whole. Throws std::runtime_error when it cannot be written.
void write_png(const std::string& path, const RgbImage& image);

RgbImage read_png(const std::string& path);

}  // namespace kovir
