#pragma once
// Whole lines appended to an open file as they come, made and written beside the giver: what is
// given is a line, or the making of one, done on threads of their own, and another thread writes
// what is made in the order given. The lines are made in pieces: a making thread takes the lines
// given within a millisecond of each other, up to 256 KiB of them, and a piece goes to the system
// in one write once it is made; when lines wait to be made while one thread makes its piece,
// another begins the next piece, so that lines given faster than one thread makes them are made
// on several, each piece written in its turn. Every line goes into the file whole or not at all:
// once a write cannot go in whole, the file is cut back to its last whole line and nothing more
// is written. Where no thread can be had, each line is made and written when it is given.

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

  // The making threads a writer has by default: three where the process may run on six cores or
  // more, two on four or five, else one.
  static int makers_here();

  // `fd` is open for writing, at its end, which is `written` bytes in; it must stay open for the
  // writer's life. The lines are made on `makers` threads (at least one), and written on one
  // more.
  LineWriter(int fd, long long written, int makers = makers_here());
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Makes whole lines: appends them, each ending with its line end, to the text it is given.
  // Makings given one after another may be done at the same time, on different threads.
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
  // Lines made, in the order given, to be written in their turn: the lines given from `from`
  // on, to `to`, or for the last piece begun, while it takes lines, as many as it takes.
  struct Piece {
    long long from = 0;
    long long next = 0;  // the first line not yet taken
    long long to = -1;   // once known
    std::string lines;
    bool made = false;    // the making thread has ended it
    bool failed = false;  // a making in it failed: the lines stop after those before it
  };

  void make();
  void write();
  // The lines given so far.
  long long given() const { return first_waiting_ + static_cast<long long>(waiting_.size()); }
  // Whether a making thread that holds no piece begins one now: lines wait that no piece takes,
  // or the piece that takes them lags behind.
  bool to_begin() const;
  // On a making thread: begins the next piece and makes the lines given into it; the last piece
  // begun makes them until kGathered bytes are made, nothing more comes within kGathering, or
  // another thread begins the piece after it, which ends it where it begins.
  void make_piece(std::unique_lock<std::mutex>& lock);

  const int fd_;
  std::mutex mutex_;
  std::condition_variable given_;  // lines to take, or the writer is to end
  std::condition_variable made_;   // a piece was made, or the making threads have ended
  std::condition_variable took_;   // lines went in, or the lines stopped
  // Given, not yet taken by a making thread, from line first_waiting_ on; a line taken out of
  // turn leaves its place empty until those before it are taken.
  std::deque<Making> waiting_;
  long long first_waiting_ = 0;
  std::deque<Piece> pieces_;        // begun, not yet taken by the writing thread
  long long first_piece_ = 0;       // the number of pieces_.front(), counting from the first
  long long begun_ = 0;             // the pieces begun
  long long free_from_ = 0;         // the first line of no piece, while none takes lines
  bool taking_ = false;             // the last piece begun still takes lines
  long long piece_lines_ = 8;       // about the lines of kGathered bytes, as the last piece made
  std::vector<std::string> spare_;  // written, kept for their room
  int idle_ = 0;                    // making threads that wait to be woken
  bool waking_ = false;             // one of them is being woken to begin a piece
  bool writing_ = false;            // the writing thread is writing lines
  bool hurry_ = false;              // lines are waited for: no more gathering
  bool giver_waits_ = false;        // many lines wait: the giver waits for room
  int makers_left_ = 0;             // making threads that have not ended
  bool ending_ = false;
  long long written_ = 0;
  std::optional<Stopped> stopped_;
  std::optional<std::thread> writer_;
  std::vector<std::thread> makers_;
};

}  // namespace kovir
