#include "app/outputs/new_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files/whole_file.h"

namespace kovir {

namespace {
std::string folder_of(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

NewFileError cannot(const std::string& what, const std::string& path, const std::string& why) {
  return NewFileError("cannot write " + what + " " + path + ": " + why);
}
}  // namespace

void check_new_file(const std::string& path, const std::string& what) {
  struct stat st {};
  const bool there = ::lstat(path.c_str(), &st) == 0;
  const int looked = errno;
  if (there) throw cannot(what, path, "it exists already (a new file is needed)");
  const std::string folder = folder_of(path);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw cannot(what, path, "no folder " + folder);
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    throw cannot(what, path, "the folder " + folder + " is not writable");
  }
  // A name the folder cannot hold (too long, or refused) is told now, not after the run.
  if (looked != ENOENT) throw cannot(what, path, std::strerror(looked));
  if (const int error = try_making_beside(path); error != 0) {
    throw cannot(what, path, std::strerror(error));
  }
}

void write_new_file(const std::string& path, std::string_view bytes, const std::string& what) {
  const NewFileResult result = write_new_whole(path, bytes);
  if (result.failed == NewFileResult::Failed::No) return;
  throw cannot(what, path,
               result.error == EEXIST ? "it exists already" : std::strerror(result.error));
}

}  // namespace kovir
