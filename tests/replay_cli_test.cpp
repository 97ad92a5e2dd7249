// kovir-replay as a user runs it: the screenshot and the tone file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/png_file.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  fs::path dir = fs::temp_directory_path() /
                 ("kovir-cli-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  int status = 0;
  RgbImage image;
  std::string tones;

  explicit CliRun(const std::string& keys) {
    fs::create_directories(dir);
    const fs::path keys_file = dir / "keys.txt";
    std::ofstream(keys_file) << keys;
    const std::string command = std::string(KOVIR_REPLAY_PATH) + " --keys-file '" +
                                keys_file.string() + "' --screenshot '" + (dir / "p.png").string() +
                                "' --tones '" + (dir / "tones.txt").string() + "'";
    status = std::system(command.c_str());
    image = read_png((dir / "p.png").string());
    std::stringstream text;
    text << std::ifstream(dir / "tones.txt").rdbuf();
    tones = text.str();
  }
  ~CliRun() { fs::remove_all(dir); }
};

TEST(ReplayCli, ScreenshotIsThePageAtItsOwnSizeInItsDisplayColours) {
  const std::string keys =
      std::string(testing::kPastHelp) + "100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}";
  CliRun cli(keys);
  ASSERT_EQ(cli.status, 0);
  EXPECT_EQ(cli.image.width, 640);
  EXPECT_EQ(cli.image.height, 350);
  testing::ReplaySession same(keys);
  EXPECT_EQ(same.text(22, 57, 20), "    <Esc = Quit>    ");
  EXPECT_EQ(same.text(23, 57, 20), " <BackSpc = Modify> ");
  EXPECT_TRUE(cli.image.rgb == page_image(same.page()).rgb);
  // White letters on bright blue at row 22: the first cell of "<Esc" shows both colours.
  const auto rgb_at = [&](int x, int y) {
    const auto* p = &cli.image.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  bool white = false;
  bool blue = false;
  for (int y = 294; y < 308; ++y) {
    for (int x = 480; x < 488; ++x) {
      white |= rgb_at(x, y) == 0xFFFFFF;
      blue |= rgb_at(x, y) == 0x0000FF;
    }
  }
  EXPECT_TRUE(white && blue);
  EXPECT_EQ(cli.tones, "");
}

TEST(ReplayCli, ImproperSideSoundsItsTone) {
  const std::string keys =
      std::string(testing::kPastHelp) + "100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}7{Enter}";
  CliRun cli(keys);
  ASSERT_EQ(cli.status, 0);
  EXPECT_EQ(cli.tones, "700 0.2\n");
  testing::ReplaySession same(keys);
  EXPECT_EQ(same.text(22, 57, 20), "   Improper Size!   ");
  EXPECT_TRUE(cli.image.rgb == page_image(same.page()).rgb);
}

TEST(ReplayCli, BadOptionsAndScriptsAreReportedNotCrashed) {
  for (const char* args : {"--bogus", "--keys '{Nope}'", "--printer lpt1", "--clock -5"}) {
    const std::string command = std::string(KOVIR_REPLAY_PATH) + " " + args + " 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << args;
    EXPECT_NE(WEXITSTATUS(status), 0) << args;
  }
  EXPECT_EQ(std::system((std::string(KOVIR_REPLAY_PATH) + " --help >/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace kovir
