/*
 * Turns the outcomes of the platform's file calls into NewFileError messages of one form; the
 * check made before the work only tells early, and naming or writing the file later can still find
 * the name taken.
 */
#include "app/outputs/new_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files/whole_file.h"

namespace kovir {

namespace {
NewFileError cannot(const std::string& what, const std::string& path, const std::string& why) {
  return NewFileError("cannot write " + what + " " + path + ": " + why);
}
}  // namespace

void check_new_file(const std::string& path, const std::string& what) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link whose target is gone still counts as a taken
  // name.
  if (::lstat(path.c_str(), &st) == 0) {
    throw cannot(what, path, "it exists already (a new file is needed)");
  }
  if (const std::string why = why_no_file_can_be_made(path); !why.empty()) {
    throw cannot(what, path, why);
  }
}

bool name_new_file(const std::string& path, UnnamedFile& ahead, const std::string& what) {
  if (!ahead.whole()) return false;
  const NewFileResult named = ahead.name(path);
  if (named.failed == NewFileResult::Failed::No) return true;
  // Only a taken name throws; after any other failure the caller can still turn to write_new_file.
  if (named.error == EEXIST) throw cannot(what, path, "it exists already");
  return false;
}

void write_new_file(const std::string& path, std::string_view bytes, const std::string& what) {
  const NewFileResult result = write_new_whole(path, bytes);
  if (result.failed == NewFileResult::Failed::No) return;
  throw cannot(what, path,
               result.error == EEXIST ? "it exists already" : std::strerror(result.error));
}

}  // namespace kovir
