// kovir-replay: the program on the headless backend, driven by a key script.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/front_door.h"
#include "app/replay.h"

namespace {
constexpr const char* kUsage =
    "Usage: kovir-replay [--keys TEXT | --keys-file FILE] [--clock SECONDS]\n"
    "                    [--screenshot FILE.png] [--tones FILE] [--printer DEST]\n"
    "Runs the program with scripted keys and virtual time; ends when the script runs out.\n\n"
    "  --keys TEXT          the key script: characters type themselves; {Enter} {Esc}\n"
    "                       {Backspace} {Space} {Tab} {Up} {Down} {Left} {Right} {Home}\n"
    "                       {End} {Delete} {F1}..{F10} name keys; {{ types {;\n"
    "                       {wait S} lets S seconds pass with no key\n"
    "  --keys-file FILE     the key script from a file (line breaks are ignored)\n"
    "  --clock SECONDS      virtual time of day at the start (default 0)\n"
    "  --screenshot FILE    write the page at the end as a PNG at its own size\n"
    "  --tones FILE         write one line per tone: frequency in Hz, duration in ticks\n"
    "  --printer DEST       none (the default), file:PATH, cups or cups:QUEUE\n";
}  // namespace

int main(int argc, char** argv) {
  return kovir::front_door_main(argc, argv, "kovir-replay", true, kUsage,
                                [](const kovir::Options& options) {
                                  std::string script = options.keys.value_or("");
                                  if (options.keys_file) {
                                    std::ifstream in(*options.keys_file, std::ios::binary);
                                    if (!in) {
                                      throw std::runtime_error("cannot read " + *options.keys_file);
                                    }
                                    std::stringstream text;
                                    text << in.rdbuf();
                                    script += text.str();
                                  }
                                  kovir::replay(script, options);
                                });
}
