/*
 * Drains the child's pipe to its end before reaping the child, so output larger than the pipe
 * holds cannot leave both processes waiting.
 */
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace kovir::testing {

ChildEnd run_in_child(const std::function<int(int out)>& work) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  std::fflush(nullptr);  // nothing of the test's buffered output goes out twice
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(ends[0]);
    ::_exit(work(ends[1]));
  }
  ::close(ends[1]);
  // With the parent's own write end closed, read can return 0 and end the loop.
  ChildEnd end;
  char chunk[256];
  ssize_t got = 0;
  while ((got = ::read(ends[0], chunk, sizeof chunk)) > 0) end.said.append(chunk, got);
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
  return end;
}

}  // namespace kovir::testing
