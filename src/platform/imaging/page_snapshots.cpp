/*
 * Saves a page as a pair of PNGs under one free number and words the result for the user. Each
 * number is tried by creating both files exclusively; a name already taken moves on to the next
 * number, while any other error ends the search. Both PNGs are then written through the
 * descriptors that claimed the names, and only after both writes succeed are the files marked as
 * kept. On an earlier return, the destructors remove whatever was claimed, so a failure in the
 * second file takes the first with it.
 */
#include "platform/imaging/page_snapshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/files/appending_file.h"
#include "platform/files/png_file.h"
#include "platform/imaging/sharp_scaling.h"

namespace kovir {

namespace {

constexpr int kCopyWidth = 1280;
constexpr int kCopyHeight = 960;

struct WriteFailure {
  std::string reason;
};

std::string system_reason(int error) {
  return error != 0 ? std::strerror(error) : "the file could not be written";
}

// A file that this snapshot created and owns until it is kept: it is removed unless kept.
class ClaimedFile {
 public:
  explicit ClaimedFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) error_ = errno;
    // Held apart from fd_, because write() resets fd_ while the file must still be removed if it
    // is not kept.
    claimed_ = fd_ >= 0;
  }
  ~ClaimedFile() {
    if (fd_ >= 0) ::close(fd_);
    // A failed claim leaves claimed_ false, so a file that already stood at the name is not
    // deleted.
    if (claimed_ && !kept_) ::unlink(path_.c_str());
  }
  ClaimedFile(const ClaimedFile&) = delete;
  ClaimedFile& operator=(const ClaimedFile&) = delete;

  bool claimed() const { return claimed_; }
  int error() const { return error_; }

  // Writes the PNG's bytes through the descriptor that claimed the name, then closes it; throws
  // WriteFailure.
  void write(const std::vector<std::uint8_t>& png) {
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    int error = 0;
    // EIO stands in when errno is 0, so that a failure cannot pass as success in the tests of
    // error below.
    if (!write_all(fd_, bytes) || ::fsync(fd_) != 0) error = errno != 0 ? errno : EIO;
    const int closed = ::close(fd_);
    if (closed != 0 && error == 0) error = errno != 0 ? errno : EIO;
    // Cleared before the throw, or the destructor would close the number again, by then perhaps
    // another file's.
    fd_ = -1;
    if (error != 0) throw WriteFailure{system_reason(error)};
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
  bool claimed_ = false;
  bool kept_ = false;
};

// The 4:3 copy as a PNG, scaled as the window scales the page, made a row at a time.
std::vector<std::uint8_t> copy_4x3_png(const Page& page) {
  std::array<std::uint32_t, 16> colours{};
  for (int c = 0; c < 16; ++c) colours[static_cast<std::size_t>(c)] = page.rgb_of(c);
  SharpScaler scaler(page.width_px(), page.height_px(), kCopyWidth, kCopyHeight);
  std::vector<std::uint32_t> xrgb(kCopyWidth);
  return encode_png_rows(kCopyWidth, kCopyHeight, [&](int y, std::uint8_t* rgb) {
    // The one-row rect for y lands at the start of xrgb, so the same buffer serves every row.
    scaler.scale(page.pixels().data(), colours, {0, y, kCopyWidth, 1}, xrgb.data(), kCopyWidth);
    for (const std::uint32_t pixel : xrgb) {
      *rgb++ = static_cast<std::uint8_t>(pixel >> 16);
      *rgb++ = static_cast<std::uint8_t>(pixel >> 8);
      *rgb++ = static_cast<std::uint8_t>(pixel);
    }
  });
}

}  // namespace

SnapshotOutcome save_page_snapshot(const Page& page, const std::string& folder) {
  for (int n = 1; n < 100000; ++n) {
    const std::string name = "kovir-" + std::to_string(n);
    const std::string stem = folder + "/" + name;
    // Spares creating and removing the page file when only the copy's name is taken; the exclusive
    // open below still decides.
    if (::access((stem + "-4x3.png").c_str(), F_OK) == 0) continue;
    ClaimedFile page_file(stem + ".png");
    if (!page_file.claimed()) {
      if (page_file.error() == EEXIST) continue;
      return {false, {}, system_reason(page_file.error())};
    }
    ClaimedFile copy_file(stem + "-4x3.png");
    if (!copy_file.claimed()) {
      if (copy_file.error() == EEXIST) continue;  // the page file goes again with page_file
      return {false, {}, system_reason(copy_file.error())};
    }
    try {
      // The PNG is complete in memory before any byte is written.
      page_file.write(encode_png(page_image(page)));
      copy_file.write(copy_4x3_png(page));
    } catch (const WriteFailure& failure) {
      return {false, {}, failure.reason};
    } catch (const std::runtime_error& e) {  // the PNG could not be made
      return {false, {}, e.what()};
    }
    // Neither file is kept until both are written.
    page_file.keep();
    copy_file.keep();
    return {true, name + ".png", {}};
  }
  return {false, {}, "every name from kovir-1.png to kovir-99999.png is taken"};
}

std::string snapshot_message(const SnapshotOutcome& outcome) {
  return outcome.saved ? "saved " + outcome.file : "screenshot not saved: " + outcome.reason;
}

}  // namespace kovir
