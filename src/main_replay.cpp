// kovir-replay: the program on the headless backend, driven by a key script.
#include <string>

#include "app/program/front_door.h"
#include "app/program/replay.h"
#include "platform/process/stop_signals.h"

namespace {
// Takes the command line to one scripted run and turns its outcome into an exit status. main
// covers the stop signals first, then gives the arguments, the usage text and a callback to
// front_door_main, whose result is what the process returns. The callback receives the options,
// settles which key script applies and hands both to replay. Nothing here catches an exception, so
// a key file that cannot be read or a replay that fails leaves the callback as a throw, for
// front_door_main to deal with.
constexpr const char* kUsage =
    "Usage: kovir-replay [--keys TEXT | --keys-file FILE] [--clock SECONDS]\n"
    "                    [--screenshot FILE.png] [--screenshots DIR] [--tones FILE]\n"
    "                    [--printer DEST] [--paper a4|letter] [--report FILE]\n"
    "                    [--problem FILE] [--save-problem FILE] [--book FILE.html]\n"
    "                    [--through] [--study FILE.json] [--help] [--version]\n"
    "Runs the program with scripted keys and virtual time; ends when the script runs out.\n\n"
    "  --keys TEXT          the key script: characters type themselves; {Enter} {Esc}\n"
    "                       {Backspace} {Space} {Tab} {Up} {Down} {Left} {Right} {Home}\n"
    "                       {End} {Delete} {Insert} {PageUp} {PageDown} {F1}..{F11}\n"
    "                       name keys; {{ types {; {wait S} lets S seconds pass with no\n"
    "                       key (S up to 86400); {clock S} is the time of day that the\n"
    "                       program reads next, before the next key\n"
    "  --keys-file FILE     the key script from a file (line breaks are ignored)\n"
    "  --clock SECONDS      virtual time of day at the start (default 0)\n"
    "  --screenshot FILE    write the page at the end as a PNG at its own size\n"
    "  --screenshots DIR    write the page at every wait for a key, in order, as\n"
    "                       DIR/kovir-1.png, kovir-2.png ... (DIR must hold none)\n"
    "  --tones FILE         write one line per tone: frequency in Hz, duration in ticks\n"
    "  --printer DEST       none (the default), file:PATH, pdf:PATH, cups, cups:QUEUE or\n"
    "                       auto (cups where a print server has a default printer, else\n"
    "                       PDF files kovir-printout-N.pdf in the current folder)\n"
    "  --paper SIZE         the PDF printer's paper, a4 or letter (default: the locale's)\n"
    "  --report FILE        write the options, the problem, every layout built and the\n"
    "                       best one to a new FILE as JSON Lines\n"
    "  --problem FILE       type the problem file FILE (TOML) in first, up to the\n"
    "                       relations chart's closing prompt; the keys go on from there\n"
    "  --save-problem FILE  write the problem as typed to a new FILE once the chart is\n"
    "                       confirmed\n"
    "  --book FILE.html     write the run as one HTML page to a new FILE at the end\n"
    "  --through            once the script runs out, go on to the program's end: Space\n"
    "                       at the relations chart and the optimum layout, Enter at each\n"
    "                       layout shown, Esc at the last prompt\n"
    "  --study FILE.json    write the study of the problem (how good its layouts can\n"
    "                       be) to a new FILE as JSON once the chart is confirmed\n"
    "  --help               show this help and end\n"
    "  --version            show the version and end\n\n"
    "Exit status: 0 when the replay ran and every file was written; 1 when it could not\n"
    "(an unreadable key file, a bad key script, a file not written); 2 for a wrong option\n"
    "or a printer that can never print, or a problem file with faults (each told as\n"
    "FILE:LINE: field: why); 129, 130 and 143 when ended by SIGHUP, SIGINT and SIGTERM.\n";
}  // namespace

// The signals come before the front door, so one that arrives while the options or the key file
// are still being read is already covered.
int main(int argc, char** argv) {
  kovir::install_stop_signals();
  // The callback captures nothing: whatever the command line chose has to reach the run through
  // options.
  return kovir::front_door_main(
      argc, argv, "kovir-replay", true, kUsage, [](const kovir::Options& options) {
        // A key file wins over key text: with both set, keys is not looked at. With neither,
        // value_or gives an empty script, where reading the empty optional would be undefined.
        const std::string script = options.keys_file ? kovir::read_key_file(*options.keys_file)
                                                     : options.keys.value_or("");
        // The options go along whole, because the script carries the keys alone and not the clock,
        // the output files or the problem.
        kovir::replay(script, options);
        // Reached only when replay has come back without throwing.
        return 0;
      });
}
