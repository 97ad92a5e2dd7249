/*
 * Turns a page or an RGB image into PNG bytes through libpng, in memory or on disk, and reads a
 * PNG back as RGB. A whole image is first tried as palette numbers packed several to a byte, and
 * stays three bytes a pixel when it has too many colours. An image made row by row is written as
 * RGB, since its colours are not known before the header goes out. Both ways end in one
 * row-writing loop that appends to a byte vector.
 */
#include "platform/files/png_file.h"

#include <png.h>

#include <algorithm>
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
    // The mask keeps the index inside the 16-entry table. A colour is 0xRRGGBB: 0xAA5500 goes out
    // as the bytes AA, 55, 00.
    const std::uint32_t rgb = colours[index & 15];
    image.rgb.push_back(static_cast<std::uint8_t>(rgb >> 16));
    image.rgb.push_back(static_cast<std::uint8_t>(rgb >> 8));
    image.rgb.push_back(static_cast<std::uint8_t>(rgb));
  }
  return image;
}

namespace {
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// With a null flush function libpng would use its own, which takes the io pointer for a FILE*;
// here that pointer is a vector.
void no_flush(png_structp) {}

// The image as palette numbers, when it has at most 256 colours: a page shows 16 at most, so it
// is written with one palette number a pixel (four bits for 16 colours) and compresses six times
// less data than three bytes a pixel.
struct Indexed {
  std::vector<png_color> palette;
  std::vector<std::uint8_t> indices;
};
// Gives colours their numbers in order of first appearance. It returns false at the 257th colour,
// leaving `out` half filled, so the caller must not use it then.
bool index_colours(const RgbImage& image, Indexed& out) {
  std::vector<std::uint32_t> colours;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  out.indices.resize(pixels);
  // No 24-bit colour equals this value, so the first pixel is always looked up; later runs of one
  // colour skip the search.
  std::uint32_t last = 0xFFFFFFFF;
  std::uint8_t last_index = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.rgb.data() + 3 * i;
    const std::uint32_t rgb =
        static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    if (rgb != last) {
      const auto found = std::find(colours.begin(), colours.end(), rgb);
      if (found == colours.end()) {
        if (colours.size() == 256) return false;
        colours.push_back(rgb);
      }
      last = rgb;
      last_index = static_cast<std::uint8_t>(std::find(colours.begin(), colours.end(), rgb) -
                                             colours.begin());
    }
    out.indices[i] = last_index;
  }
  for (const std::uint32_t rgb : colours) {
    out.palette.push_back({static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                           static_cast<png_byte>(rgb)});
  }
  return true;
}
}  // namespace

namespace {
struct Encoded {
  int depth = 8;
  int colour_type = PNG_COLOR_TYPE_RGB;
  std::vector<png_color> palette;
  std::size_t row_bytes = 0;
  std::vector<png_byte> rows;
};

Encoded encode(const RgbImage& image) {
  Encoded out;
  Indexed indexed;
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  if (!index_colours(image, indexed)) {
    out.row_bytes = width * 3;
    out.rows = image.rgb;
    return out;
  }
  const std::size_t colours = indexed.palette.size();
  // The smallest depth that holds the highest palette number: 3 colours take 2 bits, 16 take 4, 17
  // take 8.
  out.depth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  out.colour_type = PNG_COLOR_TYPE_PALETTE;
  out.palette = std::move(indexed.palette);
  const auto per_byte = static_cast<std::size_t>(8 / out.depth);
  // Rounded up, since a PNG row starts on a new byte: 5 pixels at 2 bits take (5 + 3) / 4 = 2
  // bytes.
  out.row_bytes = (width + per_byte - 1) / per_byte;
  out.rows.assign(out.row_bytes * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    png_byte* row = out.rows.data() + y * out.row_bytes;
    const std::uint8_t* from = indexed.indices.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      // The leftmost pixel goes into the highest bits, as PNG asks: at depth 4, pixel 0 shifts by
      // 4 and pixel 1 by 0. The OR needs the rows zeroed beforehand.
      const auto shift = static_cast<unsigned>(8 - out.depth * static_cast<int>(x % per_byte + 1));
      row[x / per_byte] = static_cast<png_byte>(row[x / per_byte] | from[x] << shift);
    }
  }
  return out;
}
}  // namespace

namespace {
// One PNG in memory, its rows taken one at a time from row_at.
std::vector<std::uint8_t> encode_rows(int width, int height, int depth, int colour_type,
                                      const std::vector<png_color>& palette,
                                      const std::function<const png_byte*(int y)>& row_at) {
  std::vector<std::uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot make a PNG: out of memory");
  }
  // libpng reports an error by jumping back here, so the exception is thrown from this function
  // and not through C code. `png` and `info` must not change after this point, or their values
  // would be undefined after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot make a PNG of the page");
  }
  png_set_write_fn(png, &bytes, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Palette numbers are labels, not amounts, so differences between neighbours seldom help
    // compression.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  // The row pointer need only hold until png_write_row returns, which lets a caller reuse one
  // buffer.
  for (int y = 0; y < height; ++y) png_write_row(png, row_at(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}
}  // namespace

std::vector<std::uint8_t> encode_png(const RgbImage& image) {
  const Encoded encoded = encode(image);
  return encode_rows(
      image.width, image.height, encoded.depth, encoded.colour_type, encoded.palette,
      [&](int y) { return encoded.rows.data() + static_cast<std::size_t>(y) * encoded.row_bytes; });
}

// Rows are asked for once each, from 0 downwards on the page. The buffer is shared, so bytes that
// `row_of` leaves unset keep the previous row's values.
std::vector<std::uint8_t> encode_png_rows(
    int width, int height, const std::function<void(int y, std::uint8_t* rgb)>& row_of) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  return encode_rows(width, height, 8, PNG_COLOR_TYPE_RGB, {}, [&](int y) {
    row_of(y, row.data());
    return static_cast<const png_byte*>(row.data());
  });
}

void write_png(const std::string& path, const RgbImage& image) {
  // Encoded in full before the file is touched, so a failed encoding leaves an existing file as it
  // was.
  const std::vector<std::uint8_t> bytes = encode_png(image);
  write_file_whole(path,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

RgbImage read_png(const std::string& path) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, path.c_str())) {
    throw std::runtime_error("cannot read " + path);
  }
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it. Palette and grey files are thus expanded to three bytes a pixel.
  reader.format = PNG_FORMAT_RGB;
  RgbImage image;
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  image.rgb.resize(PNG_IMAGE_SIZE(reader));
  if (!png_image_finish_read(&reader, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&reader);
    throw std::runtime_error("cannot read " + path);
  }
  return image;
}

}  // namespace kovir
