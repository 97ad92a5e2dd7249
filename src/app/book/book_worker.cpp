#include "app/book/book_worker.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace kovir {

namespace {
constexpr auto kLookingAgain = std::chrono::milliseconds(1);

void done_here(const BookWorker::Piece& piece) {
  try {
    piece();
  } catch (...) {
    // Left off: what it was to make is made again when it is needed.
  }
}
}  // namespace

BookWorker::BookWorker(bool beside) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A build without threads: none is tried, as one made there would never run.
  beside = false;
#endif
  if (!beside) return;
  try {
    thread_.emplace([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: each piece is done as it is given.
  }
}

BookWorker::~BookWorker() {
  if (!thread_) return;
  end_soon();
  thread_->join();
}

void BookWorker::end_soon() {
  if (!thread_) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    waiting_.clear();
  }
  given_here_.clear();
  given_.notify_one();
}

void BookWorker::add(Piece piece) {
  if (!thread_) {
    done_here(piece);
    return;
  }
  given_here_.push_back(std::move(piece));
  hand_over();
}

void BookWorker::add_soon(Piece piece) {
  if (!thread_) {
    done_here(piece);
    return;
  }
  given_here_.push_back(std::move(piece));
  if (given_here_.size() >= kHandedOverAtOnce) hand_over();
}

void BookWorker::hand_over() {
  if (!thread_ || given_here_.empty()) return;
  bool wake = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!ending_) {  // else never done: the worker ends
      wake = idle_;
      for (Piece& piece : given_here_) waiting_.push_back(std::move(piece));
    }
  }
  given_here_.clear();
  if (wake) given_.notify_one();
}

void BookWorker::work() {
  std::vector<Piece> taken;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (waiting_.empty() && !ending_ && !hurry_) {
      given_.wait_for(lock, kLookingAgain, [this] { return ending_ || hurry_; });
    }
    if (waiting_.empty() && !ending_) {
      idle_ = true;
      given_.wait(lock, [this] { return !waiting_.empty() || ending_; });
      idle_ = false;
    }
    if (ending_) break;
    // The giver goes on giving into the storage the worker had before.
    taken.swap(waiting_);
    working_ = true;
    lock.unlock();
    for (const Piece& piece : taken) {
      if (ending_.load(std::memory_order_relaxed)) break;
      done_here(piece);
    }
    taken.clear();
    lock.lock();
    working_ = false;
    if (waiting_.empty() || ending_) done_.notify_all();
  }
  done_.notify_all();  // a settle after the end waits no more
}

void BookWorker::settle() {
  if (!thread_) return;
  hand_over();
  std::unique_lock<std::mutex> lock(mutex_);
  hurry_ = true;
  given_.notify_one();
  done_.wait(lock, [this] { return !working_ && (waiting_.empty() || ending_); });
  hurry_ = false;
}

}  // namespace kovir
