/*
 * Turns a page of palette indices into RGB bytes and moves such images to and from PNG files
 * through libpng. Writing uses the row interface, which reports errors by a jump; reading uses the
 * simplified png_image interface, which reports them by return value. Both turn these errors into
 * std::runtime_error.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace kovir {

RgbImage page_image(const Page& page) {
  RgbImage image;
  image.width = page.width_px();
  image.height = page.height_px();
  image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  std::uint32_t colours[16];
  for (int c = 0; c < 16; ++c) colours[c] = page.rgb_of(c);
  for (const std::uint8_t index : page.pixels()) {
    // The mask keeps the index inside the 16 colours looked up above; a colour 0xAA5500 goes out
    // as the bytes AA, 55, 00.
    const std::uint32_t rgb = colours[index & 15];
    image.rgb.push_back(static_cast<std::uint8_t>(rgb >> 16));
    image.rgb.push_back(static_cast<std::uint8_t>(rgb >> 8));
    image.rgb.push_back(static_cast<std::uint8_t>(rgb));
  }
  return image;
}

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

void write_png(const std::string& path, const RgbImage& image) {
  const File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One test covers both failures, since info stays null when png is null.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot write " + path);
  }
  // libpng jumps back here on an error in the calls below. A jump runs no destructors, so objects
  // that need one must not be created between here and the last libpng call.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::ferror(file.get())) throw std::runtime_error("cannot write " + path);
}

RgbImage read_png(const std::string& path) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, path.c_str())) {
    throw std::runtime_error("cannot read " + path);
  }
  reader.format = PNG_FORMAT_RGB;
  RgbImage image;
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  // The size depends on the format, so it is taken after the format is set. The row stride of 0
  // below means rows without padding.
  image.rgb.resize(PNG_IMAGE_SIZE(reader));
  if (!png_image_finish_read(&reader, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&reader);
    throw std::runtime_error("cannot read " + path);
  }
  return image;
}

}  // namespace kovir
