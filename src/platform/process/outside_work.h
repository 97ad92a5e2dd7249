#pragma once
// Work that may block (a print server's answer, a write to a slow or stuck file, a pipe whose
// reader stops) runs on a thread of its own while the program keeps taking in its input through
// the backend, so that the window answers (and can be closed) meanwhile.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "shell/backend.h"

namespace kovir {

// Runs `work` on a thread of its own and waits for its result, taking in the program's input
// meanwhile. If the program ends meanwhile (the window closed: ProgramEnd from the backend), the
// thread finishes on its own, so `work` must own everything it touches (captured by value or by
// shared pointer).
template <class Result>
Result run_outside(Backend& backend, std::function<Result()> work) {
  constexpr double kInputSeconds = 0.02;  // the program takes in its input this often
  constexpr auto kLook = std::chrono::milliseconds(2);
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
  std::future<Result> answer = task->get_future();
  try {
    std::thread([task] { (*task)(); }).detach();
  } catch (const std::system_error&) {
    (*task)();  // no thread to be had: the work runs here
  }
  while (answer.wait_for(kLook) != std::future_status::ready) backend.wait_outside(kInputSeconds);
  return answer.get();
}

}  // namespace kovir
