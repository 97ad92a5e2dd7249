#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/web/browser.h"
#include "shell/page_text.h"

namespace kovir {

namespace {
constexpr double kBlinkHalfPeriodMs = 267;
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The page that the page's script reads for Ctrl+C and F12 (one program a page).
const Page* shown_page = nullptr;
std::string page_text_kept;
std::vector<std::uint8_t> page_rgba_kept;
}  // namespace

}  // namespace kovir

// Called by the page's script.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* kovir_page_text() {
  using namespace kovir;
  page_text_kept = shown_page != nullptr ? page_text(*shown_page) : std::string();
  return page_text_kept.c_str();
}
// The page at its own size, RGBA; its size in kovir_page_width and kovir_page_height.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kovir_page_image() {
  using namespace kovir;
  page_rgba_kept = shown_page != nullptr ? page_rgba(*shown_page) : std::vector<std::uint8_t>();
  return page_rgba_kept.data();
}
EMSCRIPTEN_KEEPALIVE int kovir_page_width() {
  return kovir::shown_page != nullptr ? kovir::shown_page->width_px() : 0;
}
EMSCRIPTEN_KEEPALIVE int kovir_page_height() {
  return kovir::shown_page != nullptr ? kovir::shown_page->height_px() : 0;
}
}

namespace kovir {

void WebBackend::attach(const Page& page, Keyboard& keys) {
  page_ = &page;
  keys_ = &keys;
  shown_page = &page;
}

bool WebBackend::take_keys(Take how) {
  bool pressed = false;
  while (keys_->size() < Keyboard::kCapacity) {
    const std::optional<PageKey> key = browser::next_key();
    if (!key) break;
    browser::take_key();
    if (const std::optional<Key> program = program_key(*key)) {
      keys_->press(*program);
      pressed = true;
      if (how == Take::OneKey) break;
    }
  }
  return pressed;
}

void WebBackend::present() {
  std::optional<InputCursor> lit;
  if (cursor_ &&
      static_cast<long long>((browser::now_ms() - cursor_since_ms_) / kBlinkHalfPeriodMs) % 2 ==
          0) {
    lit = cursor_;
  }
  canvas_.present(*page_, lit);
}

double WebBackend::wake_ms(double deadline_ms) const {
  if (!cursor_) return deadline_ms;
  const double now = browser::now_ms();
  const double phase = std::fmod(now - cursor_since_ms_, kBlinkHalfPeriodMs);
  // A millisecond past the blink: the browser's timers keep whole milliseconds and may fire a
  // little early, which would wake the program once more for nothing.
  return std::min(deadline_ms, now + (kBlinkHalfPeriodMs - phase) + 1);
}

void WebBackend::sleep_until(double until_ms) {
  if (until_ms == kNoLimit) {
    browser::sleep_until_input(std::nullopt);
    return;
  }
  const double left = until_ms - browser::now_ms();
  if (left > 0) browser::sleep_until_input(left);
}

bool WebBackend::wait_for_press(std::optional<double> limit_s) {
  const double deadline = limit_s ? browser::now_ms() + std::max(0.0, *limit_s) * 1000.0 : kNoLimit;
  while (true) {
    const bool pressed = take_keys(Take::OneKey);
    present();
    if (pressed) return true;
    if (browser::now_ms() >= deadline) return false;
    sleep_until(wake_ms(deadline));
  }
}

void WebBackend::poll() {
  take_keys(Take::OneKey);
}

void WebBackend::wait_outside(double limit_s) {
  take_keys(Take::WhileRoom);
  present();
  sleep_until(wake_ms(browser::now_ms() + std::clamp(limit_s, 0.0, 1.0) * 1000.0));
  take_keys(Take::WhileRoom);
}

void WebBackend::frame_done() {
  present();
  // A steady 60 frames a second, taking in keys while the buffer has room; a frame after a
  // pause stands a whole period, so that the browser shows it before it is covered.
  const double next_frame_ms = frames_.frame_presented(browser::now_ms());
  while (true) {
    take_keys(Take::WhileRoom);
    if (browser::now_ms() >= next_frame_ms) break;
    sleep_until(next_frame_ms);
  }
}

void WebBackend::tone(float frequency_hz, float duration_ticks) {
  if (!(frequency_hz > 0) || !(duration_ticks > 0)) return;
  browser::tone(static_cast<double>(frequency_hz),
                std::min(60.0, static_cast<double>(duration_ticks) / kClockTicksPerSecond));
}

double WebBackend::clock_s() {
  return browser::seconds_since_midnight();
}

void WebBackend::tell(const std::string& message) {
  browser::tell(message);
}

void WebBackend::show_input_cursor(std::optional<InputCursor> cursor) {
  const bool moved =
      !cursor_ || !cursor || cursor_->row != cursor->row || cursor_->column != cursor->column;
  cursor_ = cursor;
  if (moved) cursor_since_ms_ = browser::now_ms();  // a moved cursor shows at once
}

}  // namespace kovir
