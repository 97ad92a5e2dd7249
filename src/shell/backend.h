#pragma once
// What the program needs of the platform: presenting the page, key presses, tones, the clock.
// One thread: every blocking call of the program ends up in wait_for_press, wait_outside or
// frame_done, which present the page when it has changed and sleep while nothing happens.

#include <optional>
#include <string>

#include "shell/keyboard.h"

namespace kovir {

// The clock's ticks, in which tone durations are given: 18.2 a second.
inline constexpr double kClockTicksPerSecond = 18.2;

class Page;

struct InputCursor {
  int row = 1;     // text row of the cursor, from 1
  int column = 1;  // text column, from 1
  int colour = 15;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once before anything else: the page that this backend presents and the keyboard
  // buffer that it presses keys into.
  virtual void attach(const Page& page, Keyboard& keys) = 0;

  // Presents the page if it changed and blocks until a key is newly pressed (it goes into the
  // keyboard buffer) or until limit_s seconds have passed; no limit waits for ever. Returns
  // whether a key was pressed. Throws ProgramEnd when the window is closed or the key script
  // has run out.
  virtual bool wait_for_press(std::optional<double> limit_s) = 0;

  // Takes in pending input without waiting. Called only when the keyboard buffer is empty.
  // Throws ProgramEnd like wait_for_press.
  virtual void poll() = 0;

  // The program waits on something outside it (a print server's answer, on another thread):
  // takes in input for at most limit_s seconds of real time and returns, earlier when an event
  // came in. Keys go into the keyboard buffer and the page is presented when it has changed.
  // Throws ProgramEnd when the window is closed or the program is asked to end (SIGINT,
  // SIGTERM). Presses no script key and moves no virtual time; a backend that can take in
  // nothing may return at once. Callers loop on it until what they wait for has come.
  virtual void wait_outside(double limit_s) = 0;
  // A step that may wait outside the program (a printout's piece) was carried out: a wait_outside
  // after it waits on something new. (A step that failed and is tried again is not done.)
  virtual void outside_done() = 0;

  // A failed step (a printer that failed) is about to be carried out again; it succeeds when
  // something outside the program changes. The window goes on, as the user can mend the printer
  // or close the window; the replay ends here (ProgramEnd) once its steps have been failing for a
  // minute of virtual time with no script key left, since no one in it will mend the printer.
  virtual void before_retry() = 0;

  // One frame of an animation is complete: present it and keep a steady pace.
  virtual void frame_done() = 0;

  // A square-wave tone of duration_ticks clock ticks (kClockTicksPerSecond a second). The window
  // backend queues it on the sound device and returns at once: the tone plays on while the program
  // goes on, and tones follow one another; without a sound device it is silent. The headless
  // backend has no sound: it records the tone and lets its duration pass on the virtual clock
  // before returning.
  virtual void tone(float frequency_hz, float duration_ticks) = 0;

  // Seconds since midnight, with fractions.
  virtual double clock_s() = 0;

  // Tells the user about something outside the program that went wrong (why a printout cannot
  // print), in one line, apart from the page: the window writes it on stderr and shows it in its
  // title for a few seconds; the replay writes it on stderr.
  virtual void tell(const std::string& message) = 0;

  // The blinking cursor of line input, shown over the presented page; nullopt hides it.
  virtual void show_input_cursor(std::optional<InputCursor> cursor) = 0;
};

}  // namespace kovir
