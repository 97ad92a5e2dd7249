#pragma once
// Files a run makes that must never replace one the user has (a saved problem, a run book):
// written whole into a temporary file beside the name, then given the name only if it is still
// free (see platform/files/whole_file.h), also on a stick without hard links. So the name holds
// the whole file or nothing.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kovir {

class UnnamedFile;

struct NewFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws NewFileError, naming the path, when the file could not be made there now: a file of
// that name exists, its folder does not or is not writable, or the name is one it cannot hold
// (too long, or refused by its file system). Run before the work whose result goes there; `what`
// names the file in the message ("the run book").
void check_new_file(const std::string& path, const std::string& what);

// Writes `bytes` as a new file at `path`, whole or not at all. Throws NewFileError.
void write_new_file(const std::string& path, std::string_view bytes, const std::string& what);
// Gives the file written ahead (`ahead`, see platform/files/whole_file.h) the name `path`: true
// once it has it, false where write_new_file is to make the file. Throws NewFileError when the
// name is taken.
bool name_new_file(const std::string& path, UnnamedFile& ahead, const std::string& what);

}  // namespace kovir
