#pragma once
// A file that text is added to piece by piece, each piece whole or not at all: a piece that the
// file took only in part (a full disk, a file-size limit) is cut off again, so that what the file
// holds always ends with a whole piece (a whole JSON line, a whole key of a key script, a whole
// piece of a printout).

#include <span>
#include <string>
#include <string_view>

namespace kovir {

// Writes every byte to the descriptor, going on after an interrupted write; false with errno set
// when a write fails (ENOSPC for a write that takes nothing).
bool write_all(int fd, std::string_view bytes);
// The same for `parts` one after another, in as few writes as the system's limit of pieces a
// write allows.
bool write_all(int fd, std::span<const std::string_view> parts);

class AppendingFile {
 public:
  enum class Mode {
    CreateNew,  // a new file: an existing one is never overwritten
    Append,     // an existing file is added to; a missing one is made
  };
  // Opens (never blocking on a pipe that no program reads). Throws std::runtime_error with the
  // reason ("PATH exists already", "cannot create PATH: No space left on device").
  AppendingFile(const std::string& path, Mode mode);
  ~AppendingFile();
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  // Adds text whole; false when it could not (the file is as it was before, where it can be cut
  // back: a pipe or a device cannot), with why() telling the reason.
  bool append(std::string_view text);
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::string why_;
};

}  // namespace kovir
