#include "platform/files/png_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kovir {
namespace {

// Images of 1, 2, 5, 16, 17 and 300 colours (the last one more than a palette holds) come back
// from the file pixel for pixel, whatever form the file takes.
TEST(PngFile, EveryImageReadsBackAsItWasWritten) {
  const std::string path = ::testing::TempDir() + "kovir-png-" + std::to_string(getpid()) + ".png";
  for (const int colours : {1, 2, 5, 16, 17, 300}) {
    RgbImage image;
    image.width = 37;  // an odd width: the last byte of a row of small palette numbers is part full
    image.height = 11;
    for (int i = 0; i < image.width * image.height; ++i) {
      const int c = (i * 7) % colours;
      image.rgb.push_back(static_cast<std::uint8_t>(c * 37));
      image.rgb.push_back(static_cast<std::uint8_t>(c / 7));
      image.rgb.push_back(static_cast<std::uint8_t>(255 - c % 256));
    }
    write_png(path, image);
    const RgbImage back = read_png(path);
    EXPECT_EQ(back.width, image.width) << colours << " colours";
    EXPECT_EQ(back.height, image.height) << colours << " colours";
    EXPECT_TRUE(back.rgb == image.rgb) << colours << " colours";
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kovir
