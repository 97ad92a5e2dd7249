#pragma once
// Whole lines appended to an open file as they come, made and written beside the giver: what is
// given is a line, or the making of one, done on a thread of its own in the order given, and
// another thread writes what is made; a line is handed to the system once it is made, with the
// lines made within a millisecond after it, so that lines that come quickly go in large writes.
// Every line goes into the file whole or not at all: once a write cannot go in whole, the file is
// cut back to its last whole line and nothing more is written. Where no thread can be had, each
// line is made and written when it is given.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

  // Makes whole lines: appends them, each ending with its line end, to the text it is given.
  using Making = std::function<void(std::string&)>;

  // Hands on whole lines, each ending with its line end. Nothing once the lines have stopped.
  void add(std::string_view lines);
  // Hands on the making of whole lines, which owns what it takes from the giver. Where there is
  // a thread, it is done there, and one that throws stops the lines as a full disk does
  // (ENOMEM); where there is none, it is done here and what it throws goes on to the giver.
  void add_making(Making making);
  // Waits until every line given is in the file, or the lines have stopped.
  void settle();
  // Why the lines stopped, once they have; nullopt while every line written went in whole.
  std::optional<Stopped> stopped();
  // The bytes of whole lines in the file.
  long long written();

 private:
  void make();
  void write();
  // On the making thread: makes lines of what was given into `made` until kGathered bytes are
  // made or nothing more comes within kGathering; false when the making of one failed.
  bool make_lines(std::unique_lock<std::mutex>& lock, std::string& made);

  const int fd_;
  std::mutex mutex_;
  std::condition_variable given_;   // lines were given, or the writer is to end
  std::condition_variable made_;    // lines were made, or the writer is to end
  std::condition_variable took_;    // lines went in, or the lines stopped
  std::deque<Making> waiting_;      // given, not yet taken by the making thread
  std::deque<std::string> ready_;   // made, not yet taken by the writing thread
  std::vector<std::string> spare_;  // written, kept for their room
  bool idle_ = false;               // the making thread waits for lines
  bool making_ = false;             // it is making lines
  bool writing_ = false;            // the writing thread is writing lines
  bool hurry_ = false;              // lines are waited for: no more gathering
  bool giver_waits_ = false;        // many lines wait: the giver waits for room
  bool made_all_ = false;           // the making thread has ended
  bool ending_ = false;
  long long written_ = 0;
  std::optional<Stopped> stopped_;
  std::optional<std::thread> writer_;
  std::optional<std::thread> maker_;
};

}  // namespace kovir
