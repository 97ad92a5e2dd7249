#pragma once
// The page's script as the program calls it: the canvas, the keys that came in, a sleep until
// something comes in, the tones, the clock, the line under the canvas, the printouts and the
// test hook. Each call is one function of the global KovirPage (page/script/kovir_page.js, which
// hands it to the part of the page's script that does it); this file and browser.cpp are the only
// C++ that names them.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/imaging/sharp_scaling.h"
#include "platform/web/page_keys.h"

namespace kovir::browser {

struct CanvasSize {
  int width_px = 0;  // device pixels
  int height_px = 0;
  bool operator==(const CanvasSize&) const = default;
};

// The canvas's size: the largest 4:3 rectangle that the browser's window has room for.
CanvasSize canvas_size();
// Shows `rect` of `pixels` (the whole canvas, `size`, row by row, 32 bits a pixel in the bytes
// R G B A) on the canvas.
void show_pixels(const std::uint32_t* pixels, CanvasSize size, ScreenRect rect);
// The page was drawn on the canvas for the first time (a mark for the page's timing).
void first_drawn();

// Sleeps until the page hands in something (a key, a new size of the canvas) or `limit_ms`
// milliseconds pass (none: no limit). The browser runs the page meanwhile.
void sleep_until_input(std::optional<double> limit_ms);
// The key press that came in first and is not yet taken, if any; the next one with take_key.
std::optional<PageKey> next_key();
void take_key();

// Milliseconds on the page's steady clock.
double now_ms();
// The local time of day, seconds since midnight with fractions.
double seconds_since_midnight();

// A square-wave tone on Web Audio after the tones before it; silent until the first key.
void tone(double frequency_hz, double seconds);
// A line under the canvas for a few seconds (and the browser's console).
void tell(const std::string& message);

// Why the page may not offer a printout now, if it may not (the browser lets a page download
// only just after the user's key or click).
std::optional<std::string> printout_refusal();
// Offers a whole printout (UTF-8 text) as the download kovir-printout-N.txt and in the print
// view; returns why not when the page may not download now (nullopt: offered).
std::optional<std::string> offer_printout(int number, const std::string& text);
// The program has ended: the page says so and offers to start again.
void program_ended();

// A problem file for the page to open: the one its "Open problem" button kept for this fresh
// page, the one a shared link carries (#problem=), or the one at ?problem=URL in its address,
// fetched. Waits for the fetch; none when there is none or it could not be had (the page then
// says why).
struct PageProblem {
  std::string name;  // the file's name, the link's name for it or the URL, for the messages
                     // and the run book
  std::string text;  // the file's bytes as they are (not checked to be UTF-8)
};
std::optional<PageProblem> opened_problem();
// The faults of a problem file, one a line, shown on the page until the user closes them.
void show_problem_faults(const std::string& lines);
// Offers the run book (HTML) as the download kovir-run-book.html; returns why not when the page
// may not download now (nullopt: offered).
std::optional<std::string> offer_run_book(const std::string& html);

// The test hook: a key script and a virtual clock that a test gave the page before it started.
struct TestScript {
  std::string keys;
  double clock_s = 0;
};
std::optional<TestScript> test_script();
// The test hook is told of each key wait: how many script keys came before it, whether the
// program waited for a key with no time limit ("read"), polled ("poll") or ended ("end"), and
// the page as it stood, at its own size (RGBA).
void test_key_wait(int keys_before, const char* kind, const std::uint8_t* rgba, int width_px,
                   int height_px);

}  // namespace kovir::browser
