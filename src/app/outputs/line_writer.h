#pragma once
// Whole lines appended to an open file as they come, by a thread of its own: a line is handed to
// the system within a millisecond, with the lines that follow it meanwhile, so that lines that
// come quickly go in large writes. Every line goes into the file whole or not at all: once a write
// cannot go in whole, the file is cut back to its last whole line and nothing more is written.
// Where no thread can be had, each line is written when it is given.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kovir {

class LineWriter {
 public:
  // Why the lines stopped going in: the error of the write that failed, and whether the start of
  // a line could not be cut off again.
  struct Stopped {
    int error = 0;
    bool cut_short = false;
  };

  // `fd` is open for writing, at its end, which is `written` bytes in; it must stay open for the
  // writer's life.
  LineWriter(int fd, long long written);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Hands on whole lines, each ending with its line end. Nothing once the lines have stopped.
  void add(std::string_view lines);
  // The same for the lines that `make` appends to the text it is given, where they wait to be
  // written: `make(std::string&)` adds whole lines to its end and nothing else (if it throws,
  // what it added is taken off again).
  template <typename Make>
  void make(Make&& make);
  // Waits until every line given is in the file, or the lines have stopped.
  void settle();
  // Why the lines stopped, once they have; nullopt while every line written went in whole.
  std::optional<Stopped> stopped();
  // The bytes of whole lines in the file.
  long long written();

 private:
  // With the lock held: makes room for more lines (the giver waits while many wait to be
  // written); false once the lines have stopped.
  bool room(std::unique_lock<std::mutex>& lock);
  // With the lock held: writes the lines at once where there is no thread.
  void write_alone(std::string_view lines);
  // With the lock held, after lines were added to `waiting_` from `before` on: wakes the thread
  // when it waits for them or has gathered enough.
  void given(std::unique_lock<std::mutex>& lock, std::size_t before);
  void run();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable given_;  // lines were given, or the writer is to end
  std::condition_variable took_;   // a batch went in, or the lines stopped
  std::string waiting_;            // given, not yet taken by the thread
  std::string writing_;            // the batch the thread writes
  bool idle_ = false;              // the thread waits for lines
  bool busy_ = false;              // the thread is writing `writing_`
  bool hurry_ = false;             // lines are waited for: no more gathering
  bool ending_ = false;
  long long written_ = 0;
  std::optional<Stopped> stopped_;
  std::optional<std::thread> thread_;
  std::string alone_;  // the lines being made, where there is no thread
};

template <typename Make>
void LineWriter::make(Make&& make) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!room(lock)) return;
  std::string& text = thread_ ? waiting_ : alone_;
  const std::size_t before = text.size();
  try {
    make(text);
  } catch (...) {
    text.resize(before);
    throw;
  }
  if (thread_) {
    given(lock, before);
  } else {
    write_alone(alone_);
    alone_.clear();
  }
}

}  // namespace kovir
