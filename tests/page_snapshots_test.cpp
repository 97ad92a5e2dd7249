/*
 * Saves a drawn page through save_page_snapshot into a real temporary folder, then checks the
 * returned outcome against the files found there. The tests differ in what they arrange first: a
 * name already taken, a link, a file size limit or an absent folder.
 */
#include "platform/imaging/page_snapshots.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/files/console_fonts.h"
#include "platform/files/png_file.h"

namespace kovir {
namespace {

namespace fs = std::filesystem;

class PageSnapshots : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at once apart; tests within one process reuse
    // the name, as TearDown empties it between them.
    folder = fs::temp_directory_path() / ("kovir-snapshots-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    page.fill_box(0, 0, 639, 349, 11);
    page.fill_box(100, 100, 300, 200, 12);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    // A directory iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
  Page page{large_console_font(), small_console_font()};
};

TEST_F(PageSnapshots, TakesTheFirstFreeNumberAndWritesBothFilesWhole) {
  {
    std::FILE* f = std::fopen((folder / "kovir-1.png").c_str(), "w");
    std::fclose(f);
  }
  const SnapshotOutcome outcome = save_page_snapshot(page, folder);
  ASSERT_TRUE(outcome.saved) << outcome.reason;
  EXPECT_EQ(outcome.file, "kovir-2.png");
  EXPECT_EQ(snapshot_message(outcome), "saved kovir-2.png");
  // '-' sorts before '.', so the 4x3 copy comes first.
  EXPECT_EQ(files(), (std::vector<std::string>{"kovir-1.png", "kovir-2-4x3.png", "kovir-2.png"}));
  const RgbImage copy = read_png(folder / "kovir-2-4x3.png");
  EXPECT_EQ(copy.width, 1280);
  EXPECT_EQ(copy.height, 960);
  EXPECT_EQ(read_png(folder / "kovir-2.png").rgb, page_image(page).rgb);
}

// A name that stands as a link is never written through: the snapshot takes the next number.
TEST_F(PageSnapshots, NeverWritesThroughALink) {
  const fs::path target = folder / "target";
  // The link dangles: exists() on it says false, yet its number must count as taken.
  fs::create_symlink(target, folder / "kovir-1.png");
  const SnapshotOutcome outcome = save_page_snapshot(page, folder);
  ASSERT_TRUE(outcome.saved) << outcome.reason;
  EXPECT_EQ(outcome.file, "kovir-2.png");
  EXPECT_FALSE(fs::exists(target));
}

// With files limited to a few kilobytes (as on a full disk) nothing is left behind, and the
// reason is told.
TEST_F(PageSnapshots, AWriteThatFailsLeavesNoFile) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process; ignored, the write fails
  // with EFBIG instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit drops, so it can be raised again without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const SnapshotOutcome outcome = save_page_snapshot(page, folder);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(snapshot_message(outcome), "screenshot not saved: File too large");
  // The message is evaluated only on failure, so front() never meets an empty list.
  EXPECT_TRUE(files().empty()) << files().front();
}

TEST_F(PageSnapshots, AFolderThatIsGoneIsTold) {
  const SnapshotOutcome outcome = save_page_snapshot(page, (folder / "gone").string());
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(outcome.reason, "No such file or directory");
}

}  // namespace
}  // namespace kovir
