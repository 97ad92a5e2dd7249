#pragma once
// Files written whole or not at all. The bytes go first into a temporary file beside the name
// (".NAME.XXXXXX", NAME shortened where the folder's limit on a name asks it, with the mode the
// umask gives a new file), every write, the fsync and the close checked; only then does the file
// take its name, renamed over what is there (write_file_whole) or, for a file that must never
// replace one (write_new_whole), linked, or renamed without replacing where links are refused,
// or, on a file system that has neither (a FAT or exFAT stick through FUSE), made anew under its
// name exclusively and written again, removed should that fail. SIGINT and SIGTERM wait while a
// file is made, so the program never ends leaving a temporary file or a file cut short.

#include <span>
#include <string>
#include <string_view>

namespace kovir {

// Throws std::runtime_error, naming the path, when no file can be made there (the path is a
// folder, or why_no_file_can_be_made tells why). Run before work whose result goes there.
void check_output_path(const std::string& path);

// Why no file can be made at `path` now, "" when one can: its folder does not exist or is no
// folder, cannot be written, or the name is not one it can hold (too long, or refused by its file
// system, which try_making_beside tells).
std::string why_no_file_can_be_made(const std::string& path);

// 0 when a file can be made beside `path` now, else the errno value: a temporary file is made
// and removed again, so that the folder is seen to take files and, on a stick, names like this
// one (FAT refuses ':' and '?', say). Part of the checks before the work.
int try_making_beside(const std::string& path);

// Writes `bytes` as the file at `path`, whole or not at all, replacing what is there. A path that
// is a device or a pipe, or names one of the program's descriptors (/dev/stdout, /dev/fd/N), is
// written straight. Throws std::runtime_error with the path and the reason.
void write_file_whole(const std::string& path, std::string_view bytes);

// How write_new_whole ended.
struct NewFileResult {
  enum class Failed {
    No,        // the file is at its name, whole
    Creating,  // no file could be made in the folder
    Writing,   // the bytes did not go in whole (a full disk, a file-size limit)
    Naming,    // the name could not be had; EEXIST: something is there
  };
  Failed failed = Failed::No;
  int error = 0;  // the errno value of the failure
};

// Writes `bytes` as a new file at `path`, whole or not at all, never over anything that stands
// there (a link that leads nowhere too), even when it comes meanwhile. Leaves nothing behind when
// it fails.
NewFileResult write_new_whole(const std::string& path, std::string_view bytes);

// A new file's bytes written ahead of its name: into a file of no name in the folder of `path`
// (where its file system makes one: O_TMPFILE), every write and the fsync checked, so that they
// can be written before it is known whether they are wanted. Gone, with nothing left behind,
// when it is destroyed unnamed or the program ends.
class UnnamedFile {
 public:
  // The bytes are `parts` one after another.
  UnnamedFile(const std::string& path, std::span<const std::string_view> parts);
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  // Whether the bytes are in it, whole.
  bool whole() const { return fd_ >= 0; }
  // Gives it the name `path`, never over anything that stands there (a link that leads nowhere
  // too). Failed::No once it has it, Naming with EEXIST when the name is taken; any other failure
  // (the bytes were not written whole, links refused) leaves write_new_whole to make the file.
  NewFileResult name(const std::string& path);

 private:
  int fd_ = -1;
};

}  // namespace kovir
