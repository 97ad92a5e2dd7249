#pragma once
// Files a run makes that must never replace one the user has (a saved problem, a run book):
// written into a temporary file beside the name, every write, the fsync and the close checked,
// then linked to the name, which fails when a file of that name has come meanwhile. So the name
// holds the whole file or nothing.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kovir {

struct NewFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws NewFileError, naming the path, when the file could not be made there now: a file of
// that name exists, or its folder does not or is not writable. Run before the work whose result
// goes there; `what` names the file in the message ("the run book").
void check_new_file(const std::string& path, const std::string& what);

// Writes `bytes` as a new file at `path`, whole or not at all. Throws NewFileError.
void write_new_file(const std::string& path, std::string_view bytes, const std::string& what);

}  // namespace kovir
