/*
 * Carries the C++ program's calls over to the page's JavaScript object KovirPage and turns its
 * answers back into C++ types. Numbers cross as they are; text and bytes cross through the
 * program's memory, where a pointer is an offset into HEAPU8. Results of unknown length take two
 * calls, first the length and then a copy into a buffer of that size, while short ones go into
 * fixed buffers. The sleep and the opening of a problem suspend the C++ caller until a promise
 * settles; the other calls return at once.
 */
#include "platform/web/browser.h"

#include <emscripten.h>

#include <vector>

// Each EM_JS body calls the page's script; the names stay in the C++ namespace below.
// clang-format off
EM_JS(int, kovir_js_canvas_width, (), { return KovirPage.canvasSize().width; });
EM_JS(int, kovir_js_canvas_height, (), { return KovirPage.canvasSize().height; });
// HEAPU8 is handed over anew with each call because Emscripten replaces that view when the memory
// grows; a view kept from an earlier call could then be dead.
EM_JS(void, kovir_js_show_pixels, (const void* pixels, int width, int height, int x, int y,
                                    int w, int h), {
  KovirPage.showPixels(HEAPU8, pixels, width, height, x, y, w, h);
});
EM_JS(void, kovir_js_first_drawn, (), { KovirPage.firstDrawn(); });
EM_ASYNC_JS(void, kovir_js_sleep_until_input, (double limit_ms), {
  await KovirPage.sleepUntilInput(limit_ms);
});
// Returns -1 for no key, otherwise the modifiers as bits: Ctrl with AltGraph gives 1 | 8 = 9. A
// key without modifiers gives 0, so only a negative result means none.
EM_JS(int, kovir_js_next_key, (char* name, int size), {
  const key = KovirPage.nextKey();
  if (!key) return -1;
  stringToUTF8(key.key, name, size);
  return (key.ctrl ? 1 : 0) | (key.alt ? 2 : 0) | (key.meta ? 4 : 0) | (key.altGraph ? 8 : 0);
});
EM_JS(void, kovir_js_take_key, (), { KovirPage.takeKey(); });
EM_JS(double, kovir_js_now_ms, (), { return performance.now(); });
EM_JS(double, kovir_js_seconds_since_midnight, (), { return KovirPage.secondsSinceMidnight(); });
EM_JS(void, kovir_js_tone, (double frequency_hz, double seconds), {
  KovirPage.tone(frequency_hz, seconds);
});
EM_JS(void, kovir_js_tell, (const char* message), { KovirPage.tell(UTF8ToString(message)); });
// Returns 0 when the page answers null (offered) and 1 when it refused, with the reason in `why`.
// Even an empty reason counts as a refusal, since only null is tested.
EM_JS(int, kovir_js_offer_printout, (int number, const char* text, char* why, int size), {
  const refused = KovirPage.offerPrintout(number, UTF8ToString(text));
  if (refused === null) return 0;
  stringToUTF8(refused, why, size);
  return 1;
});
EM_JS(int, kovir_js_printout_refusal, (char* why, int size), {
  const refused = KovirPage.printoutRefusal();
  if (refused === null) return 0;
  stringToUTF8(refused, why, size);
  return 1;
});
EM_JS(void, kovir_js_program_ended, (), { KovirPage.programEnded(); });
EM_ASYNC_JS(int, kovir_js_opened_problem, (), {
  return (await KovirPage.openedProblem()) ? 1 : 0;
});
// The problem's name is text; its file is bytes, handed in as they are.
EM_JS(int, kovir_js_problem_length, (int part), {
  const problem = KovirPage.problemGiven();
  return part === 0 ? lengthBytesUTF8(problem.name) : problem.bytes.length;
});
// The file's bytes are copied whole, without regard to `size` and without a closing NUL, so the
// buffer must have been sized by kovir_js_problem_length for the same part.
EM_JS(void, kovir_js_problem_part, (int part, char* text, int size), {
  const problem = KovirPage.problemGiven();
  if (part === 0) stringToUTF8(problem.name, text, size);
  else HEAPU8.set(problem.bytes, text);
});
EM_JS(void, kovir_js_show_problem_faults, (const char* lines), {
  KovirPage.showProblemFaults(UTF8ToString(lines).split('\n'));
});
EM_JS(int, kovir_js_offer_run_book, (const char* html, char* why, int size), {
  const refused = KovirPage.offerRunBook(UTF8ToString(html));
  if (refused === null) return 0;
  stringToUTF8(refused, why, size);
  return 1;
});
EM_JS(int, kovir_js_test_keys_length, (), {
  const test = KovirPage.testScript();
  return test ? lengthBytesUTF8(test.keys) : -1;
});
// Reads the script without a null check, so kovir_js_test_keys_length must have returned 0 or more
// first. A test without a clock value gets 0.
EM_JS(double, kovir_js_test_keys, (char* keys, int size), {
  const test = KovirPage.testScript();
  stringToUTF8(test.keys, keys, size);
  return test.clock || 0;
});
// slice copies the pixels, 4 bytes each, so the page's picture stays as it was when the program
// later draws over its own.
EM_JS(void, kovir_js_test_key_wait, (int keys_before, const char* kind, const void* rgba,
                                      int width, int height), {
  KovirPage.testKeyWait(keys_before, UTF8ToString(kind),
                        HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
// clang-format on

namespace kovir::browser {

CanvasSize canvas_size() {
  return {kovir_js_canvas_width(), kovir_js_canvas_height()};
}

void show_pixels(const std::uint32_t* pixels, CanvasSize size, ScreenRect rect) {
  kovir_js_show_pixels(pixels, size.width_px, size.height_px, rect.x, rect.y, rect.width,
                       rect.height);
}

void first_drawn() {
  kovir_js_first_drawn();
}

void sleep_until_input(std::optional<double> limit_ms) {
  // An absent limit crosses as -1, which keeps it apart from a limit of 0.
  kovir_js_sleep_until_input(limit_ms ? *limit_ms : -1.0);
}

std::optional<PageKey> next_key() {
  // stringToUTF8 counts the closing NUL in the size, so a name keeps at most 63 bytes.
  char name[64] = {};
  const int modifiers = kovir_js_next_key(name, sizeof name);
  if (modifiers < 0) return std::nullopt;
  return PageKey{name, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0,
                 (modifiers & 8) != 0};
}

void take_key() {
  kovir_js_take_key();
}

double now_ms() {
  return kovir_js_now_ms();
}

double seconds_since_midnight() {
  return kovir_js_seconds_since_midnight();
}

void tone(double frequency_hz, double seconds) {
  kovir_js_tone(frequency_hz, seconds);
}

void tell(const std::string& message) {
  kovir_js_tell(message.c_str());
}

std::optional<std::string> offer_printout(int number, const std::string& text) {
  char why[512] = {};
  if (kovir_js_offer_printout(number, text.c_str(), why, sizeof why) == 0) return std::nullopt;
  return std::string(why);
}

std::optional<std::string> printout_refusal() {
  char why[512] = {};
  if (kovir_js_printout_refusal(why, sizeof why) == 0) return std::nullopt;
  return std::string(why);
}

void program_ended() {
  kovir_js_program_ended();
}

namespace {
// Of the problem the page was given: its name (0) or its text (1).
std::string problem_part(int part) {
  const int length = kovir_js_problem_length(part);
  // One byte more than the length, for the NUL that stringToUTF8 writes after a name: "a.txt" has
  // length 5 and needs 6.
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  kovir_js_problem_part(part, text.data(), length + 1);
  // The length is given explicitly so that NUL bytes inside a file do not end the string early.
  return std::string(text.data(), static_cast<std::size_t>(length));
}
}  // namespace

std::optional<PageProblem> opened_problem() {
  if (kovir_js_opened_problem() == 0) return std::nullopt;
  return PageProblem{problem_part(0), problem_part(1)};
}

void show_problem_faults(const std::string& lines) {
  kovir_js_show_problem_faults(lines.c_str());
}

std::optional<std::string> offer_run_book(const std::string& html) {
  char why[512] = {};
  if (kovir_js_offer_run_book(html.c_str(), why, sizeof why) == 0) return std::nullopt;
  return std::string(why);
}

std::optional<TestScript> test_script() {
  const int length = kovir_js_test_keys_length();
  // A negative length means no test; a test with an empty key script has length 0 and still yields
  // a TestScript with its clock.
  if (length < 0) return std::nullopt;
  std::vector<char> keys(static_cast<std::size_t>(length) + 1);
  const double clock_s = kovir_js_test_keys(keys.data(), length + 1);
  return TestScript{std::string(keys.data(), static_cast<std::size_t>(length)), clock_s};
}

void test_key_wait(int keys_before, const char* kind, const std::uint8_t* rgba, int width_px,
                   int height_px) {
  kovir_js_test_key_wait(keys_before, kind, rgba, width_px, height_px);
}

}  // namespace kovir::browser
