#pragma once
// A piece of a test run in a child process of its own, for what must not touch the test's:
// a signal that ends it, a filter on its system calls, its standard output swapped.

#include <functional>
#include <string>

namespace kovir::testing {

struct ChildEnd {
  int status = -1;   // the exit status; -1 when the child did not exit (a signal ended it)
  std::string said;  // what it wrote to `out`
};

// Runs `work` in a forked child, which ends (without the test's exit handlers) with the status
// `work` returns; `out` is a pipe to the parent, read until the child ends.
ChildEnd run_in_child(const std::function<int(int out)>& work);

}  // namespace kovir::testing
