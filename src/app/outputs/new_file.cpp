#include "app/outputs/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files/appending_file.h"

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
  int error = 0;
  const std::string temporary = write_beside(path, bytes, error);
  if (temporary.empty()) throw cannot(what, path, std::strerror(error));
  // link() never replaces a file: the name is taken only if it is still free.
  if (::link(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    throw cannot(what, path, error == EEXIST ? "it exists already" : std::strerror(error));
  }
  ::unlink(temporary.c_str());
}

}  // namespace kovir
