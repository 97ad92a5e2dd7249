#include "app/outputs/line_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kovir {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines of random lengths (a line end alone, short ones, some of hundreds of kilobytes), each
// ending with its line end, and their letters telling them apart.
std::vector<std::string> random_lines(std::mt19937& gen, int count) {
  std::vector<std::string> lines;
  for (int k = 0; k < count; ++k) {
    const std::size_t length = gen() % 8 == 0 ? gen() % 300000 : gen() % 200;
    lines.push_back(std::string(length, static_cast<char>('a' + k % 26)) + "\n");
  }
  return lines;
}

class LineWriterFile : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kovir-line-writer-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

// The making threads a writer is tried with: none (each line made and written as it is given, as
// where no thread can be had), one, and several, which make pieces of lines at the same time.
constexpr int kMakers[] = {0, 1, 2, 4};

// Lines given quickly, slowly and in bursts, some waited for on the way: the file holds every
// one of them, in order, each whole, after those it held already.
TEST_F(LineWriterFile, KeepsEveryLineInOrderAfterWhatTheFileHeld) {
  std::mt19937 gen(5);
  for (int trial = 0; trial < 8; ++trial) {
    const int makers = kMakers[trial % 4];
    SCOPED_TRACE("making threads: " + std::to_string(makers));
    const fs::path path = dir / ("lines-" + std::to_string(trial));
    const std::string first = "{\"type\":\"run\"}\n";
    std::ofstream(path, std::ios::binary) << first;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string expected = first;
    {
      LineWriter writer(fd, static_cast<long long>(first.size()), makers);
      for (const std::string& line : random_lines(gen, 300)) {
        writer.add(line);
        expected += line;
        if (gen() % 50 == 0) {
          writer.settle();
          EXPECT_EQ(read_all(path), expected);
        }
      }
      writer.settle();
      EXPECT_FALSE(writer.stopped());
      EXPECT_EQ(writer.written(), static_cast<long long>(expected.size()));
      EXPECT_EQ(read_all(path), expected);
      writer.add("after the last settle\n");
      expected += "after the last settle\n";
    }  // the writer ends with every line in
    ::close(fd);
    EXPECT_EQ(read_all(path), expected) << trial;
  }
}

// Lines made on the writer's thread come in the order given, among lines given whole; a making
// that fails (here: throws) stops the lines as a full disk does, after every line before it.
TEST_F(LineWriterFile, MadeLinesKeepTheirOrderAndAMakingThatFailsStopsTheLines) {
  for (const int makers : {1, 2, 4}) {
    SCOPED_TRACE("making threads: " + std::to_string(makers));
    const fs::path path = dir / ("made-" + std::to_string(makers));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
      LineWriter writer(fd, 0, makers);
      for (int k = 0; k < 3000; ++k) {
        const std::string line =
            std::to_string(k) + std::string(static_cast<std::size_t>(k * 37 % 3000), 'm') + "\n";
        if (k % 3 == 0) {
          writer.add(line);
        } else {
          writer.add_making([line](std::string& text) { text += line; });
        }
        expected += line;
      }
      writer.add_making([](std::string& text) {
        text += "half a line";
        throw std::bad_alloc();
      });
      for (int k = 0; k < 100; ++k) writer.add("after the failure\n");
      writer.settle();
      const auto stopped = writer.stopped();
      ASSERT_TRUE(stopped);
      EXPECT_EQ(stopped->error, ENOMEM);
      EXPECT_EQ(writer.written(), static_cast<long long>(expected.size()));
    }
    ::close(fd);
    EXPECT_EQ(read_all(path), expected);
  }
}

// Makings that take their time, given faster than one thread makes them: they are made on
// several threads at once, and the file holds their lines in the order given. Each making
// notes how many are being made beside it.
TEST_F(LineWriterFile, LinesGivenFasterThanOneThreadMakesThemAreMadeSideBySideInOrder) {
  const fs::path path = dir / "side-by-side";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  std::atomic<int> at_once{0};
  std::atomic<int> most_at_once{0};
  std::string expected;
  {
    LineWriter writer(fd, 0, 3);
    for (int k = 0; k < 2000; ++k) {
      const std::string line = std::to_string(k) + std::string(4000, 's') + "\n";
      writer.add_making([line, &at_once, &most_at_once](std::string& text) {
        const int now = ++at_once;
        int most = most_at_once.load();
        while (now > most && !most_at_once.compare_exchange_weak(most, now)) {
        }
        // A line that takes a while to make: its text built a character at a time.
        for (const char c : line) text += c;
        --at_once;
      });
      expected += line;
    }
    writer.settle();
    EXPECT_FALSE(writer.stopped());
  }
  ::close(fd);
  EXPECT_EQ(read_all(path), expected);
  EXPECT_GE(most_at_once.load(), 2);
}

// A file that takes only `limit` bytes (a file size limit fails a write as a full disk does):
// the file ends at the last line end within the limit, the writer tells the error, and nothing
// given after it goes in. Each limit in a process of its own, which reports through its status.
TEST_F(LineWriterFile, AFileThatFillsUpEndsAtItsLastWholeLine) {
  std::mt19937 gen(11);
  const std::vector<std::string> lines = random_lines(gen, 40);
  std::string all;
  std::vector<std::size_t> ends;
  for (const std::string& line : lines) {
    all += line;
    ends.push_back(all.size());
  }
  // Limits at line ends, just before and after them, and in the middle of lines.
  std::vector<std::size_t> limits = {0, 1, all.size() / 3, all.size() / 2, all.size() - 1};
  for (const std::size_t end : {ends[0], ends[5], ends[17], ends[30]}) {
    for (const std::size_t limit : {end - 1, end, end + 1}) limits.push_back(limit);
  }
  for (const std::size_t limit : limits) {
    const fs::path path = dir / ("limit-" + std::to_string(limit));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 || ::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(10);
      int status = 0;
      {
        LineWriter writer(fd, 0, kMakers[limit % 4]);
        for (const std::string& line : lines) writer.add(line);
        writer.settle();
        const auto stopped = writer.stopped();
        if (!stopped)
          status = 1;
        else if (stopped->error != EFBIG)
          status = 2;
        else if (stopped->cut_short)
          status = 3;
        writer.add("given after the stop\n");
      }
      ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "limit " << limit;
    std::size_t kept = 0;
    for (const std::size_t end : ends) {
      if (end <= limit) kept = end;
    }
    EXPECT_EQ(read_all(path), all.substr(0, kept)) << "limit " << limit;
  }
}

}  // namespace
}  // namespace kovir
