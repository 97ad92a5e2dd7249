#pragma once
// A file read whole as the program's input (a problem file, a key script): a regular file, a
// device, a pipe the shell made (`<(...)`, standard input) or a named FIFO. A named FIFO that no
// program opens for writing would hold the program for ever: it is given up after a bounded wait.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kovir {

// How long a named FIFO may stand without a writer before it is given up.
inline constexpr int kFifoWriterSeconds = 5;

// Why an input file could not be read: the reason alone ("No such file or directory", "it is a
// folder", "it is a FIFO that nobody wrote to in 5 seconds", "longer than N bytes"), for the
// caller to put after the file's name.
class InputFileUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's bytes, at most `longest` of them. Throws InputFileUnreadable.
std::string read_input_file(const std::string& path, std::size_t longest);

}  // namespace kovir
