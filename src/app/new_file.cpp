/*
 * Creates output files without replacing one that exists. check_new_file is an early test that can
 * refuse a path before there are bytes to write; write_new_file does not rely on it, but fills a
 * hidden temporary file in the target's folder and then links it under the wanted name, so that
 * name never shows a half-written file.
 */
#include "app/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kovir {

namespace {
std::string folder_of(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

NewFileError cannot(const std::string& what, const std::string& path, const std::string& why) {
  return NewFileError("cannot write " + what + " " + path + ": " + why);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so one is given here for the caller's message.
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}
}  // namespace

void check_new_file(const std::string& path, const std::string& what) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link also counts as taken.
  if (::lstat(path.c_str(), &st) == 0) {
    throw cannot(what, path, "it exists already (a new file is needed)");
  }
  const std::string folder = folder_of(path);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw cannot(what, path, "no folder " + folder);
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    throw cannot(what, path, "the folder " + folder + " is not writable");
  }
}

void write_new_file(const std::string& path, std::string_view bytes, const std::string& what) {
  const std::string name = std::filesystem::path(path).filename().string();
  // In the target's own folder, because a hard link cannot cross file systems.
  std::string temporary = folder_of(path) + "/." + name + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw cannot(what, path, std::strerror(errno));
  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    return cannot(what, path, error == EEXIST ? "it exists already" : std::strerror(error));
  };
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // mkstemp makes the file private to its owner; with a mask of 022 this gives 0644.
  if (::fchmod(fd, 0666 & ~mask) != 0 || !write_all(fd, bytes) || ::fsync(fd) != 0) {
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    throw fail(error);
  }
  if (::close(fd) != 0) throw fail(errno);
  // link() never replaces a file: the name is taken only if it is still free.
  if (::link(temporary.c_str(), path.c_str()) != 0) throw fail(errno);
  ::unlink(temporary.c_str());
}

}  // namespace kovir
