#pragma once
// The page as a PNG: one pixel per page pixel, in the display colours it shows; and writing an
// output file whole or not at all.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/appending_file.h"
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

// Throws std::runtime_error, naming the path, when no file can be made there: its folder does not
// exist or is no folder, or the path is a folder. Run before work whose result goes there.
void check_output_path(const std::string& path);
// Writes `bytes` as the file at `path`, whole or not at all: into a new file beside it that takes
// the name only when every write and the close have succeeded (no cut-short file is ever left).
// A path that is a device or a pipe is written straight. Throws std::runtime_error with the path
// and the reason.
void write_file_whole(const std::string& path, std::string_view bytes);
RgbImage read_png(const std::string& path);

}  // namespace kovir
