#include "app/outputs/line_writer.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace kovir {

namespace {
// While this many lines wait to be made and written, the giver waits until half of them have
// been taken.
constexpr std::size_t kMostWaiting = 256;
// Once a line is given, the lines that follow it within a millisecond, up to 256 KiB, go in the
// same write: a run that makes its lines quickly writes them in large pieces, its writer woken
// once a piece rather than once a line, and the lines being made stay in the cache of the core
// that makes them.
constexpr auto kGathering = std::chrono::milliseconds(1);
constexpr std::size_t kGathered = std::size_t{256} << 10;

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

LineWriter::LineWriter(int fd, long long written) : fd_(fd), written_(written) {
  try {
    writer_.emplace([this] { write(); });
    maker_.emplace([this] { make(); });
  } catch (const std::system_error&) {
    // No threads to be had: each line is made and written as it is given.
    if (writer_) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
        made_all_ = true;
      }
      made_.notify_one();
      writer_->join();
      writer_.reset();
      ending_ = false;
    }
  }
}

LineWriter::~LineWriter() {
  if (!maker_) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  given_.notify_one();
  maker_->join();
  made_.notify_one();
  writer_->join();
}

void LineWriter::add(std::string_view lines) {
  add_making([text = std::string(lines)](std::string& to) { to += text; });
}

void LineWriter::add_making(Making making) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopped_) return;
  if (!maker_) {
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
  waiting_.push_back(std::move(making));
  // The making thread is woken when it waits for lines; while it gathers, it looks again itself.
  const bool wake = idle_;
  lock.unlock();
  if (wake) given_.notify_one();
}

bool LineWriter::make_lines(std::unique_lock<std::mutex>& lock, std::string& made) {
  while (made.size() < kGathered && !stopped_) {
    if (waiting_.empty()) {
      if (ending_ || hurry_) break;
      if (!given_.wait_for(lock, kGathering,
                           [this] { return !waiting_.empty() || ending_ || hurry_; }) ||
          waiting_.empty()) {
        break;
      }
    }
    Making making = std::move(waiting_.front());
    waiting_.pop_front();
    if (giver_waits_ && waiting_.size() < kMostWaiting / 2) took_.notify_all();
    lock.unlock();
    const std::size_t before = made.size();
    bool done = true;
    try {
      making(made);
    } catch (...) {
      made.resize(before);
      done = false;
    }
    lock.lock();
    if (!done) return false;
  }
  return true;
}

void LineWriter::make() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Lines came lately: more are looked for in a moment, unwoken, so that a giver who gives
    // them quickly need not wake the thread for each. Only then does it wait to be woken.
    if (waiting_.empty() && !ending_ && !hurry_) {
      given_.wait_for(lock, kGathering, [this] { return ending_ || hurry_; });
    }
    if (waiting_.empty() && !ending_) {
      idle_ = true;
      given_.wait(lock, [this] { return !waiting_.empty() || ending_; });
      idle_ = false;
    }
    if (waiting_.empty()) break;
    making_ = true;
    std::string made;
    if (!spare_.empty()) {
      made = std::move(spare_.back());
      spare_.pop_back();
    }
    const bool done = make_lines(lock, made);
    if (!made.empty() && !stopped_) {
      ready_.push_back(std::move(made));
      made_.notify_one();
    }
    // A making that failed stops the lines after those made before it.
    if (!done) ready_.emplace_back();
    making_ = false;
    took_.notify_all();
  }
  made_all_ = true;
  made_.notify_one();
}

void LineWriter::write() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    made_.wait(lock, [this] { return !ready_.empty() || made_all_; });
    if (ready_.empty()) return;
    std::string lines = std::move(ready_.front());
    ready_.pop_front();
    writing_ = true;
    const long long before = written_;
    lock.unlock();
    // An empty piece stands for a making that failed: no room for its line.
    Written w =
        lines.empty() ? Written{0, Stopped{ENOMEM, false}} : write_whole_lines(fd_, lines, before);
    lines.clear();
    lock.lock();
    written_ += w.whole;
    writing_ = false;
    if (w.stopped && !stopped_) {
      stopped_ = w.stopped;
      waiting_.clear();
      ready_.clear();
    }
    if (spare_.size() < 4) spare_.push_back(std::move(lines));
    took_.notify_all();
  }
}

void LineWriter::settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!maker_) return;
  hurry_ = true;
  given_.notify_one();
  took_.wait(lock, [this] {
    return (waiting_.empty() && ready_.empty() && !making_ && !writing_) || stopped_;
  });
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
