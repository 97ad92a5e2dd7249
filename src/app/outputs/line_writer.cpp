#include "app/outputs/line_writer.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace kovir {

namespace {
// While this many lines wait to be made and written, the giver waits until half of them have
// been taken.
constexpr std::size_t kMostWaiting = 1024;
// Once a line is given, the lines that follow it within a millisecond, up to 256 KiB, go in the
// same piece, and so in the same write: a run that makes its lines quickly writes them in large
// pieces, its making thread woken once a piece rather than once a line, and the lines being made
// stay in the cache of the core that makes them.
constexpr auto kGathering = std::chrono::milliseconds(1);
constexpr std::size_t kGathered = std::size_t{256} << 10;
// While this many lines wait behind the piece being made, the making of the next piece begins on
// another thread.
constexpr std::size_t kLagging = 8;
// The lines a making thread takes at once, where that many wait for it.
constexpr std::size_t kTakenAtOnce = 4;

// Takes the lock, trying a while before it sleeps: the lock is held only for moments, and a
// thread put to sleep on it takes long to be woken.
void take(std::unique_lock<std::mutex>& lock) {
  for (int k = 0; k < 500; ++k) {
    if (lock.try_lock()) return;
  }
  lock.lock();
}

// What one write of whole lines came to.
struct Written {
  long long whole = 0;  // the bytes of whole lines that went in
  std::optional<LineWriter::Stopped> stopped;
};

// Writes all of `lines` at the file's end, `before` bytes in; what does not go in whole is cut
// off again, back to the last line end that went in.
Written write_whole_lines(int fd, std::string_view lines, long long before) {
  std::size_t done = 0;
  int error = 0;
  while (done < lines.size()) {
    const ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (done == lines.size()) return {static_cast<long long>(done), std::nullopt};
  const std::size_t end = lines.rfind('\n', done == 0 ? 0 : done - 1);
  const std::size_t whole = end == std::string_view::npos || end >= done ? 0 : end + 1;
  LineWriter::Stopped stopped{error, false};
  if (done > whole) {
    stopped.cut_short = ::ftruncate(fd, before + static_cast<long long>(whole)) != 0;
  }
  return {static_cast<long long>(whole), stopped};
}
}  // namespace

int LineWriter::makers_here() {
  // The cores this process may run on, where the system tells them.
  int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  // Beside the run, its writing thread and its study: three making threads where there are cores
  // for them all, two where there are four. More do not make the lines sooner on a machine whose
  // cores share their caches and memory, as each then makes its lines more slowly.
  return cores >= 6 ? 3 : cores >= 4 ? 2 : 1;
}

LineWriter::LineWriter(int fd, long long written, int makers) : fd_(fd), written_(written) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A build without threads: none is tried, as one made there would never run.
  makers = 0;
#endif
  if (makers < 1) return;
  makers_.reserve(static_cast<std::size_t>(makers));
  makers_left_ = makers;
  try {
    writer_.emplace([this] { write(); });
  } catch (...) {
    // No threads to be had: each line is made and written as it is given.
    makers_left_ = 0;
    return;
  }
  for (int k = 0; k < makers; ++k) {
    try {
      makers_.emplace_back([this] { make(); });
    } catch (...) {
      // The threads that could be had make the lines.
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        makers_left_ -= makers - k;
      }
      made_.notify_one();
      break;
    }
  }
  if (makers_.empty()) {
    writer_->join();  // it ends at once, with no line to write
    writer_.reset();
  }
}

LineWriter::~LineWriter() {
  if (makers_.empty()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  given_.notify_all();
  for (std::thread& maker : makers_) maker.join();
  writer_->join();
}

void LineWriter::add(std::string_view lines) {
  add_making([text = std::string(lines)](std::string& to) { to += text; });
}

bool LineWriter::to_begin() const {
  if (stopped_) return false;
  if (!taking_) return free_from_ < given();
  return given() - pieces_.back().next >= static_cast<long long>(kLagging);
}

void LineWriter::add_making(Making making) {
  if (!making) return;
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  take(lock);
  if (stopped_) return;
  if (makers_.empty()) {
    std::string made;
    making(made);
    const Written w = write_whole_lines(fd_, made, written_);
    written_ += w.whole;
    stopped_ = w.stopped;
    return;
  }
  if (waiting_.size() >= kMostWaiting) {
    giver_waits_ = true;
    took_.wait(lock, [this] { return waiting_.size() < kMostWaiting / 2 || stopped_; });
    giver_waits_ = false;
    if (stopped_) return;
  }
  const bool to_begin_before = to_begin();
  waiting_.push_back(std::move(making));
  // A making thread that waits to be woken is woken once there are lines and none takes them.
  // While one takes them, it looks again itself, and wakes another where it lags behind: the
  // giver wakes no thread while lines are being made, as a thread woken may take its core.
  const bool wake = idle_ > 0 && !taking_ && !to_begin_before && to_begin();
  lock.unlock();
  if (wake) given_.notify_one();
}

void LineWriter::make_piece(std::unique_lock<std::mutex>& lock) {
  const long long number = begun_++;
  Piece piece;
  if (taking_) {
    // The piece before lags behind: it ends with the lines of about kGathered bytes, or those
    // given so far if fewer, and this one begins after them.
    Piece& before = pieces_.back();
    before.to = std::max(before.next, std::min(given(), before.from + piece_lines_));
    piece.from = before.to;
    given_.notify_all();  // it may be gathering
  } else {
    piece.from = free_from_;
  }
  piece.next = piece.from;
  taking_ = true;
  waking_ = false;
  pieces_.push_back(std::move(piece));
  // Its place stays while it is made: the pieces before it may go, none after it comes before.
  Piece& me = pieces_.back();
  std::string made;
  if (!spare_.empty()) {
    made = std::move(spare_.back());
    spare_.pop_back();
  } else {
    // Room for a piece and the lines of another piece that lags, made once: memory new to the
    // process costs the system's making of its pages when it is first written.
    made.reserve(2 * kGathered);
  }
  bool failed = false;
  std::array<Making, kTakenAtOnce> taken;
  while (!stopped_) {
    if (me.to >= 0 ? me.next >= me.to : made.size() >= kGathered) break;
    if (me.next >= given()) {
      // Only the last piece begun waits for lines, and only while they come.
      if (ending_ || hurry_) break;
      given_.wait_for(lock, kGathering, [this, &me] {
        return me.next < given() || me.to >= 0 || ending_ || hurry_ || stopped_;
      });
      if (me.next >= given() && me.to < 0) break;
      continue;
    }
    // A few lines are taken at once, so that the threads take the lock less often.
    const long long end = me.to >= 0 ? me.to : given();
    const auto count = static_cast<std::size_t>(std::min<long long>(end - me.next, kTakenAtOnce));
    for (std::size_t k = 0; k < count; ++k) {
      Making& place = waiting_[static_cast<std::size_t>(me.next - first_waiting_)];
      taken[k] = std::move(place);
      place = nullptr;
      ++me.next;
    }
    while (!waiting_.empty() && !waiting_.front()) {
      waiting_.pop_front();
      ++first_waiting_;
    }
    if (giver_waits_ && waiting_.size() < kMostWaiting / 2) took_.notify_all();
    // Lines lag behind: another thread begins the next piece.
    const bool wake = idle_ > 0 && !waking_ && to_begin();
    if (wake) waking_ = true;
    lock.unlock();
    if (wake) given_.notify_all();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t before = made.size();
      try {
        if (!failed) taken[k](made);
      } catch (...) {
        made.resize(before);
        failed = true;  // the lines after it are not made
      }
      taken[k] = nullptr;
    }
    take(lock);
    if (failed) break;
  }
  if (me.to < 0) {
    // The last piece begun ends where it stopped taking lines.
    me.to = me.next;
    taking_ = false;
    free_from_ = me.next;
  }
  if (!failed && !made.empty() && me.next > me.from) {
    const auto lines = static_cast<std::size_t>(me.next - me.from);
    piece_lines_ = static_cast<long long>(
        std::clamp<std::size_t>(kGathered * lines / made.size(), 1, kMostWaiting / 2));
  }
  me.lines = std::move(made);
  me.failed = failed;
  me.made = true;
  if (number == first_piece_) made_.notify_one();
}

void LineWriter::make() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Lines came lately: more are looked for in a moment, unwoken, so that a giver who gives
    // them quickly need not wake the thread for each. Only then does it wait to be woken. While
    // another thread takes the lines, it waits to be woken at once, when that thread lags.
    if (!to_begin() && !ending_ && !hurry_ && !taking_) {
      given_.wait_for(lock, kGathering, [this] { return to_begin() || ending_ || hurry_; });
    }
    if (!to_begin() && !ending_) {
      ++idle_;
      given_.wait(lock, [this] { return to_begin() || ending_; });
      --idle_;
    }
    // At the end, the lines still to be made are left to the pieces that take them.
    if (!to_begin()) break;
    make_piece(lock);
  }
  if (--makers_left_ == 0) made_.notify_one();
}

void LineWriter::write() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    made_.wait(lock, [this] {
      return (!pieces_.empty() && pieces_.front().made) || (pieces_.empty() && makers_left_ == 0);
    });
    if (pieces_.empty()) return;
    Piece piece = std::move(pieces_.front());
    pieces_.pop_front();
    ++first_piece_;
    if (stopped_) {  // what was made after the lines stopped is left out
      took_.notify_all();
      continue;
    }
    writing_ = true;
    const long long before = written_;
    lock.unlock();
    Written w = piece.lines.empty() ? Written{} : write_whole_lines(fd_, piece.lines, before);
    // A making that failed: no room for its line.
    if (!w.stopped && piece.failed) w.stopped = Stopped{ENOMEM, false};
    piece.lines.clear();
    take(lock);
    written_ += w.whole;
    writing_ = false;
    std::deque<Making> left;
    if (w.stopped && !stopped_) {
      stopped_ = w.stopped;
      first_waiting_ += static_cast<long long>(waiting_.size());
      left.swap(waiting_);
    }
    // The pieces of the making threads, and of those waiting to be written, keep their room.
    if (spare_.size() < 8) spare_.push_back(std::move(piece.lines));
    took_.notify_all();
    if (!left.empty()) {
      // What the makings left own goes outside the lock: it may wait for work of its own.
      lock.unlock();
      left.clear();
      lock.lock();
    }
  }
}

void LineWriter::settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (makers_.empty()) return;
  hurry_ = true;
  given_.notify_all();
  took_.wait(lock,
             [this] { return (waiting_.empty() && pieces_.empty() && !writing_) || stopped_; });
  hurry_ = false;
}

std::optional<LineWriter::Stopped> LineWriter::stopped() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

long long LineWriter::written() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

}  // namespace kovir
