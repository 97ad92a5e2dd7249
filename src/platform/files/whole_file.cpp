#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/files/appending_file.h"
#include "platform/process/stop_signals.h"

namespace kovir {

namespace {
std::runtime_error cannot_write(const std::string& path, const std::string& why) {
  return std::runtime_error("cannot write " + path + ": " + why);
}

std::filesystem::path folder_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// The temporary name beside `path`: ".NAME." and six random letters or digits, NAME cut (never
// inside a UTF-8 character) where the whole would be longer than the folder's longest name.
std::string temporary_name(const std::string& path) {
  constexpr std::size_t kRandom = 6;
  const std::filesystem::path folder = folder_of(path);
  const std::string name = std::filesystem::path(path).filename().string();
  long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;  // no limit told: the common one
  const auto room = static_cast<std::size_t>(longest);
  std::size_t keep = std::min(name.size(), room > kRandom + 2 ? room - kRandom - 2 : 0);
  while (keep > 0 && keep < name.size() &&
         (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1);
  std::string end = ".";
  for (std::size_t i = 0; i < kRandom; ++i) end += kLetters[letter(random)];
  return (folder / ("." + name.substr(0, keep) + end)).string();
}

// A new temporary file beside `path`, made with the mode the umask gives a new file: its
// descriptor, with its name in `temporary`; -1 with errno set when none can be made.
int make_beside(const std::string& path, std::string& temporary) {
  constexpr int kNamesTried = 100;
  for (int tries = 0; tries < kNamesTried; ++tries) {
    temporary = temporary_name(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // EEXIST: the folder holds every name tried
}

// Writes the bytes into a new file's descriptor and closes it, every write, the fsync and the
// close checked: 0, or the errno value of the first failure.
int fill_and_close(int fd, std::string_view bytes) {
  int failure = 0;
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

// The bytes in a new temporary file beside `path`. Returns its name, or "" with `result` telling
// the failure (nothing is left then).
std::string write_beside(const std::string& path, std::string_view bytes, NewFileResult& result) {
  std::string temporary;
  const int fd = make_beside(path, temporary);
  if (fd < 0) {
    result = {NewFileResult::Failed::Creating, errno};
    return "";
  }
  if (const int failure = fill_and_close(fd, bytes); failure != 0) {
    ::unlink(temporary.c_str());
    result = {NewFileResult::Failed::Writing, failure};
    return "";
  }
  return temporary;
}

// Whether `path` names one of the program's open descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, or a link that leads to one): it stands for the stream the program was given,
// which is written into, never replaced by a new file beside the name.
bool names_a_descriptor(const std::string& path) {
  constexpr int kLinksFollowed = 40;  // as the kernel's own limit
  std::filesystem::path at = path;
  for (int links = 0; links < kLinksFollowed; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(folder_of(at.string()), error);
    if (!error && folder.filename() == "fd" && folder.string().rfind("/proc/", 0) == 0) {
      return true;
    }
    const std::filesystem::path target = std::filesystem::read_symlink(at, error);
    if (error) return false;
    at = target.is_absolute() ? target : folder_of(at.string()) / target;
  }
  return false;
}

// Whether `path` is written straight rather than replaced: a device, a pipe, or a file reached
// through one of the program's descriptors. `st` is what stat() tells of it.
bool written_straight(const std::string& path, const struct stat& st) {
  return !S_ISREG(st.st_mode) || names_a_descriptor(path);
}

// A file system that refuses a second name for a file (FAT, exFAT, many through FUSE).
bool links_refused(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}
// A file system that cannot rename without replacing (FUSE file systems that do not say they can).
bool no_replace_rename_missing(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The bytes made anew under the name itself, exclusively: where the name takes neither a link
// nor a rename that cannot replace. The file is removed again if it cannot be written whole.
NewFileResult write_under_name(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {NewFileResult::Failed::Naming, errno};
  if (const int failure = fill_and_close(fd, bytes); failure != 0) {
    ::unlink(path.c_str());
    return {NewFileResult::Failed::Writing, failure};
  }
  return {};
}
}  // namespace

std::string why_no_file_can_be_made(const std::string& path) {
  struct stat st {};
  const std::filesystem::path folder = folder_of(path);
  if (::stat(folder.c_str(), &st) != 0) {
    return "no folder " + folder.string() + " (" + std::strerror(errno) + ")";
  }
  if (!S_ISDIR(st.st_mode)) return folder.string() + " is not a folder";
  if (::access(folder.c_str(), W_OK) != 0) {
    return "the folder " + folder.string() + " is not writable";
  }
  // A name the folder cannot hold (too long, or refused) is told now, not after the work.
  if (::lstat(path.c_str(), &st) != 0 && errno != ENOENT) return std::strerror(errno);
  if (const int error = try_making_beside(path); error != 0) return std::strerror(error);
  return "";
}

void check_output_path(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && written_straight(path, st)) {
    if (S_ISDIR(st.st_mode)) throw cannot_write(path, "it is a folder");
    return;  // a device, a pipe or a descriptor's file, written straight
  }
  if (const std::string why = why_no_file_can_be_made(path); !why.empty()) {
    throw cannot_write(path, why);
  }
}

int try_making_beside(const std::string& path) {
  const StopSignalsHeld held;
  std::string temporary;
  const int fd = make_beside(path, temporary);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(temporary.c_str());
  return 0;
}

void write_file_whole(const std::string& path, std::string_view bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && written_straight(path, st)) {
    if (S_ISDIR(st.st_mode)) throw cannot_write(path, "it is a folder");
    // A device, a pipe or the file of a descriptor the program was given cannot be replaced by
    // a new file: it is written straight, a file at its end as the shell's stream would be.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_APPEND : 0));
    if (fd < 0) throw cannot_write(path, std::strerror(errno));
    const bool written = write_all(fd, bytes);
    const int write_error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) throw cannot_write(path, std::strerror(write_error));
    if (!closed) throw cannot_write(path, std::strerror(errno));
    return;
  }
  const StopSignalsHeld held;
  NewFileResult result;
  const std::string temporary = write_beside(path, bytes, result);
  if (temporary.empty()) throw cannot_write(path, std::strerror(result.error));
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw cannot_write(path, std::strerror(error));
  }
}

UnnamedFile::UnnamedFile(const std::string& path, std::span<const std::string_view> parts) {
#ifdef O_TMPFILE
  const int fd = ::open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return;
  if (!write_all(fd, parts) || ::fsync(fd) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
#else
  (void)path;
  (void)parts;
#endif
}

UnnamedFile::~UnnamedFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Linked by its descriptor's name in /proc, which needs no privilege (AT_EMPTY_PATH would).
NewFileResult UnnamedFile::name(const std::string& path) {
  if (fd_ < 0) return {NewFileResult::Failed::Writing, EBADF};
  const StopSignalsHeld held;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return {NewFileResult::Failed::Naming, errno};
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return {NewFileResult::Failed::Writing, error};
  }
  return {};
}

NewFileResult write_new_whole(const std::string& path, std::string_view bytes) {
  const StopSignalsHeld held;
  NewFileResult result;
  const std::string temporary = write_beside(path, bytes, result);
  if (temporary.empty()) return result;
  // link() never replaces a file: the name is taken only if it is still free.
  if (::link(temporary.c_str(), path.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return {};
  }
  int error = errno;
  if (!links_refused(error)) {
    ::unlink(temporary.c_str());
    return {NewFileResult::Failed::Naming, error};
  }
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  error = errno;
#endif
  ::unlink(temporary.c_str());
  if (!no_replace_rename_missing(error) && !links_refused(error)) {
    return {NewFileResult::Failed::Naming, error};
  }
  // Written again: the temporary file's room is free once more.
  return write_under_name(path, bytes);
}

}  // namespace kovir
