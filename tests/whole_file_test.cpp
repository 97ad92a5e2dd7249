#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/outputs/new_file.h"
#include "platform/process/stop_signals.h"
#include "support/child_process.h"

namespace kovir {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    char name[] = "/tmp/kovir-whole-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::set<std::string> names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename());
    return names;
  }
};

std::string text_of(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// What a file system refuses, as a FAT or exFAT stick through FUSE does: a second name for a
// file (EPERM), and a rename that must not replace (EINVAL).
enum class Refused { Nothing, Links, LinksAndNoReplaceRenames };

// From here on the kernel answers this process as such a file system would. False where the
// filter cannot be set.
bool refuse(Refused refused) {
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return refused == Refused::Nothing;
#endif
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  const auto answer = [&](long call, int error) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA)));
  };
  if (refused != Refused::Nothing) {
#ifdef SYS_link
    answer(SYS_link, EPERM);
#endif
    answer(SYS_linkat, EPERM);
  }
  if (refused == Refused::LinksAndNoReplaceRenames) answer(SYS_renameat2, EINVAL);
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `work` in a child process that the kernel answers as `refused` says, and returns the
// results it gave; empty when the child could not be made so.
std::vector<NewFileResult> in_child(Refused refused,
                                    const std::function<std::vector<NewFileResult>()>& work) {
  const testing::ChildEnd end = testing::run_in_child([&](int out) {
    if (!refuse(refused)) return 1;
    const std::vector<NewFileResult> results = work();
    const std::size_t bytes = results.size() * sizeof(NewFileResult);
    return ::write(out, results.data(), bytes) == static_cast<ssize_t>(bytes) ? 0 : 1;
  });
  if (end.status != 0) return {};
  std::vector<NewFileResult> results(end.said.size() / sizeof(NewFileResult));
  std::memcpy(results.data(), end.said.data(), results.size() * sizeof(NewFileResult));
  return results;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

TEST(WholeFile, ANewFileTakesItsNameWholeAndNeverReplacesWhateverTheFileSystemRefuses) {
  const struct {
    Refused refused;
    const char* what;
  } cases[] = {
      {Refused::Nothing, "links and renames that never replace"},
      {Refused::Links, "no links (a rename that never replaces)"},
      {Refused::LinksAndNoReplaceRenames, "neither (made under its name exclusively)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string book = dir.file("run.html");
    const std::string link = dir.file("link.html");
    fs::create_symlink("nowhere", link);
    const std::vector<NewFileResult> results = in_child(c.refused, [&] {
      return std::vector<NewFileResult>{write_new_whole(book, "the run\n"),
                                        write_new_whole(book, "another run\n"),
                                        write_new_whole(link, "a run\n")};
    });
    ASSERT_EQ(results.size(), 3U) << "the child could not be made to refuse";
    EXPECT_EQ(results[0].failed, NewFileResult::Failed::No) << std::strerror(results[0].error);
    EXPECT_EQ(text_of(book), "the run\n");
    struct stat st {};
    ASSERT_EQ(::stat(book.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, new_file_mode());
    // A name in use, by a file or by a link that leads nowhere, stays as it is.
    for (const NewFileResult& taken : {results[1], results[2]}) {
      EXPECT_EQ(taken.failed, NewFileResult::Failed::Naming);
      EXPECT_EQ(taken.error, EEXIST) << std::strerror(taken.error);
    }
    EXPECT_EQ(text_of(book), "the run\n");
    EXPECT_EQ(fs::read_symlink(link), "nowhere");
    // Nothing else is left in the folder.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"run.html", "link.html"}));
  }
}

TEST(WholeFile, AFileThatCannotBeWrittenWholeLeavesNothing) {
  for (const Refused refused : {Refused::Nothing, Refused::LinksAndNoReplaceRenames}) {
    TempDir dir;
    const std::string book = dir.file("run.html");
    const std::vector<NewFileResult> results = in_child(refused, [&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{100, 100};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      return std::vector<NewFileResult>{write_new_whole(book, std::string(1000, 'x'))};
    });
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].failed, NewFileResult::Failed::Writing);
    EXPECT_EQ(results[0].error, EFBIG);
    EXPECT_TRUE(dir.names().empty());
  }
}

// Bytes written ahead into a file of no name: it takes its name when named, never over what
// stands there, and nothing is left when it is not named, cannot be named or cannot be written.
TEST(WholeFile, AFileWrittenAheadIsNamedWholeOrLeavesNothing) {
  // More parts than one call of the system takes, empty ones among them.
  std::vector<std::string> texts = {"the ", "", "run\n"};
  for (int k = 0; k < 3000; ++k) texts.push_back(k % 3 == 0 ? "" : std::to_string(k) + ",");
  std::string whole;
  for (const std::string& t : texts) whole += t;
  const std::vector<std::string_view> parts(texts.begin(), texts.end());
  const NewFileResult written_whole{NewFileResult::Failed::No, 0};
  const NewFileResult not_whole{NewFileResult::Failed::Writing, 0};
  const auto ahead = [&](const std::string& path, const std::string& name) {
    UnnamedFile file(path, parts);
    return file.whole() ? file.name(name) : not_whole;
  };
  {
    SCOPED_TRACE("named");
    TempDir dir;
    const std::string book = dir.file("run.html");
    const std::string link = dir.file("link.html");
    fs::create_symlink("nowhere", link);
    std::ofstream(dir.file("kept.html")) << "kept\n";
    const std::vector<NewFileResult> results = in_child(Refused::Nothing, [&] {
      return std::vector<NewFileResult>{ahead(book, book), ahead(book, book), ahead(book, link),
                                        ahead(book, dir.file("kept.html"))};
    });
    ASSERT_EQ(results.size(), 4U);
    if (results[0].failed == NewFileResult::Failed::Writing && results[0].error == 0) {
      GTEST_SKIP() << "the file system of /tmp makes no file of no name";
    }
    EXPECT_EQ(results[0].failed, NewFileResult::Failed::No) << std::strerror(results[0].error);
    EXPECT_EQ(text_of(book), whole);
    struct stat st {};
    ASSERT_EQ(::stat(book.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, new_file_mode());
    for (std::size_t k = 1; k < results.size(); ++k) {
      EXPECT_EQ(results[k].failed, NewFileResult::Failed::Naming) << k;
      EXPECT_EQ(results[k].error, EEXIST) << k << " " << std::strerror(results[k].error);
    }
    EXPECT_EQ(text_of(book), whole);
    EXPECT_EQ(fs::read_symlink(link), "nowhere");
    EXPECT_EQ(text_of(dir.file("kept.html")), "kept\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"run.html", "link.html", "kept.html"}));
  }
  {
    SCOPED_TRACE("not named, links refused, a size limit");
    TempDir dir;
    const std::string book = dir.file("run.html");
    const std::vector<NewFileResult> unnamed = in_child(Refused::Nothing, [&] {
      const UnnamedFile file(book, parts);
      return std::vector<NewFileResult>{file.whole() ? written_whole : not_whole};
    });
    ASSERT_EQ(unnamed.size(), 1U);
    EXPECT_TRUE(dir.names().empty());
    const std::vector<NewFileResult> refused =
        in_child(Refused::Links, [&] { return std::vector<NewFileResult>{ahead(book, book)}; });
    ASSERT_EQ(refused.size(), 1U);
    if (unnamed[0].failed == NewFileResult::Failed::No) {
      EXPECT_EQ(refused[0].failed, NewFileResult::Failed::Naming);
      EXPECT_EQ(refused[0].error, EPERM) << std::strerror(refused[0].error);
    }
    EXPECT_TRUE(dir.names().empty());
    const std::vector<NewFileResult> limited = in_child(Refused::Nothing, [&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{100, 100};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const UnnamedFile file(book, parts);
      return std::vector<NewFileResult>{file.whole() ? written_whole : not_whole};
    });
    ASSERT_EQ(limited.size(), 1U);
    EXPECT_EQ(limited[0].failed, NewFileResult::Failed::Writing);
    EXPECT_TRUE(dir.names().empty());
  }
}

// A name as long as the folder allows: the temporary name beside it is shortened to fit (never
// inside a character), and the file takes its name, new or replacing.
TEST(WholeFile, TheLongestNamesTheFolderHoldsAreWritten) {
  TempDir dir;
  const long longest = ::pathconf(dir.path.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 16);
  const auto room = static_cast<std::size_t>(longest);
  const std::string ascii(room, 'a');
  std::string accented;  // two-byte characters cut anywhere would leave half of one
  while (accented.size() + 2 <= room - 5) accented += "\xc3\xa9";
  accented += ".html";
  for (const std::string& name : {ascii, accented, std::string(room - 8, 'b')}) {
    SCOPED_TRACE(name.size());
    const std::string path = dir.file(name);
    const NewFileResult made = write_new_whole(path, "new\n");
    EXPECT_EQ(made.failed, NewFileResult::Failed::No) << std::strerror(made.error);
    EXPECT_NO_THROW(write_file_whole(path, "replaced\n"));
    EXPECT_EQ(text_of(path), "replaced\n");
    EXPECT_EQ(dir.names(), std::set<std::string>{name});
    fs::remove(path);
  }
}

// A name longer than the folder holds is refused before the work, not after it.
TEST(WholeFile, ANameTooLongIsToldAtTheStart) {
  TempDir dir;
  const std::string path = dir.file(
      std::string(static_cast<std::size_t>(::pathconf(dir.path.c_str(), _PC_NAME_MAX)) + 1, 'a'));
  const auto message_of = [](const std::function<void()>& check) -> std::string {
    try {
      check();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(message_of([&] { check_output_path(path); }),
            "cannot write " + path + ": File name too long");
  EXPECT_EQ(message_of([&] { check_new_file(path, "the run book"); }),
            "cannot write the run book " + path + ": File name too long");
}

// A name of one of the program's open descriptors (`--screenshot /dev/stdout > page.png`) is the
// stream it was given: what it leads to is written, at the stream's end, and the name stays the
// link it is (no new file beside it, which in /dev would have taken the place of /dev/stdout).
TEST(WholeFile, ANameOfAnOpenDescriptorIsWrittenStraightIntoItsFile) {
  TempDir dir;
  const std::string file = dir.file("page.png");
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
  fs::create_symlink(descriptor, dir.file("out"));
  const struct {
    std::string path;
    const char* what;
  } cases[] = {
      {descriptor, "the descriptor itself"},
      {"/dev/fd/" + std::to_string(fd), "/dev/fd/N"},
      {dir.file("out"), "a link to it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    ASSERT_EQ(::write(fd, "before\n", 7), 7);  // what the shell's stream holds already
    EXPECT_NO_THROW(check_output_path(c.path));
    EXPECT_NO_THROW(write_file_whole(c.path, "the page\n"));
    EXPECT_EQ(text_of(file), "before\nthe page\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"page.png", "out"}));
    EXPECT_TRUE(fs::is_symlink(dir.file("out")));
  }
  ::close(fd);
}

// A child that takes the stop signals as a front door does, runs `work` and ends with status 0.
testing::ChildEnd run_stoppable(const std::function<void(int out)>& work) {
  return testing::run_in_child([&](int out) {
    install_stop_signals();
    work(out);
    return 0;
  });
}

void say(int out, std::string_view text) {
  [[maybe_unused]] const ssize_t written = ::write(out, text.data(), text.size());
}

TEST(StopSignals, ASignalWaitsWhileAFileIsMadeAndThenEndsTheProgramAsItWould) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // Not held: the program ends at once.
    const testing::ChildEnd at_once = run_stoppable([signal](int out) {
      ::raise(signal);
      say(out, "went on");
    });
    EXPECT_EQ(at_once.status, 128 + signal);
    EXPECT_EQ(at_once.said, "");
    // Held: the work goes on to the end of the hold, and not past it.
    const testing::ChildEnd held = run_stoppable([signal](int out) {
      {
        const StopSignalsHeld hold;
        ::raise(signal);
        say(out, "finished the file;");
      }
      say(out, "went on");
    });
    EXPECT_EQ(held.status, 128 + signal);
    EXPECT_EQ(held.said, "finished the file;");
    // Held on another thread (a printout written outside the program's thread): the signal
    // that the program's thread takes waits for that thread's file.
    const testing::ChildEnd elsewhere = run_stoppable([signal](int out) {
      int go[2];
      if (::pipe(go) != 0) return;
      int holding[2];
      if (::pipe(holding) != 0) return;
      std::thread writer([&] {
        const StopSignalsHeld hold;
        say(holding[1], "h");
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(go[0], &byte, 1);
        say(out, "finished the file;");
      });
      char byte = 0;
      [[maybe_unused]] const ssize_t got = ::read(holding[0], &byte, 1);
      ::raise(signal);
      say(out, "the program went on;");
      say(go[1], "g");
      writer.join();
      say(out, "went on");
    });
    EXPECT_EQ(elsewhere.status, 128 + signal);
    EXPECT_EQ(elsewhere.said, "the program went on;finished the file;");
  }
}

}  // namespace
}  // namespace kovir
