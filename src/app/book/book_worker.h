#pragma once
// Work the run book does beside the run: what it is given is done on a thread of its own, one
// piece after another in the order given, so that the run goes on while it is done. Out of work,
// the thread looks again itself a millisecond later before it waits to be woken, so that a giver
// who gives quickly need not wake it for each piece; it then takes all that was given meanwhile
// at once. The pieces wait in storage that is kept and used again, so that giving a small piece
// (one whose captures fit into a function object, two pointers) allocates nothing the worker
// frees, and the giver's allocations do not wait on the worker's. Where no thread can be had,
// each piece is done when it is given.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kovir {

class BookWorker {
 public:
  // With `beside` false, or where no thread can be had, every piece is done when it is given.
  explicit BookWorker(bool beside = true);
  // Waits for the piece being done; the pieces not yet begun are left undone.
  ~BookWorker();
  BookWorker(const BookWorker&) = delete;
  BookWorker& operator=(const BookWorker&) = delete;

  // A piece of work, which owns what it takes from the giver and shares nothing with it that
  // the giver changes. What it throws is its own to catch: one that throws is left off.
  using Piece = std::function<void()>;
  void add(Piece piece);
  // The same, the piece handed over to the worker with the next few given (or by hand_over or
  // settle): for many small pieces given quickly.
  void add_soon(Piece piece);
  // Hands the pieces given so far over to the worker.
  void hand_over();
  // Waits until every piece given has been done: what they made may then be read. The giver's,
  // or another thread's once the giver has handed over all it gave and gives nothing meanwhile.
  void settle();
  // Tells the worker beside the giver to end, as its destructor does, without waiting for it:
  // so that workers told one after another end side by side. The pieces not yet begun are left
  // undone, and so is what is given after. (Where pieces are done when given, it does nothing.)
  void end_soon();
  // Whether the pieces are done beside the giver: never in a build without threads, where the
  // work that only goes beside (and its code) is left out.
  bool beside() const {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return thread_.has_value();
#endif
  }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable given_;  // a piece was given, or the worker is to end
  std::condition_variable done_;   // the pieces given are done
  // The giver's own: the pieces given and not yet handed over, a few at a time, so that the giver
  // and the worker take the mutex and the pieces' storage from each other seldom.
  static constexpr std::size_t kHandedOverAtOnce = 16;
  std::vector<Piece> given_here_;
  std::vector<Piece> waiting_;
  bool idle_ = false;     // the worker waits to be woken
  bool working_ = false;  // it is doing the pieces it took
  bool hurry_ = false;    // the pieces are waited for
  // Set with the mutex held; read without it between the pieces taken.
  std::atomic<bool> ending_ = false;
  std::optional<std::thread> thread_;
};

}  // namespace kovir
