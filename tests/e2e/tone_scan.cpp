// Finds the tones in a recording of SDL's disk audio driver (signed 16-bit mono samples):
// tone_scan FILE RATE prints one line per tone: its frequency in Hz and its length in ms.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tone_scan FILE RATE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::int16_t> samples;
  std::int16_t s = 0;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
  const double rate = std::atof(argv[2]);
  // A tone is a run of non-silent samples; a gap of 5 ms of silence ends it.
  const std::size_t gap = static_cast<std::size_t>(rate * 0.005);
  std::size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) ++i;
    if (i >= samples.size()) break;
    const std::size_t start = i;
    std::size_t last = i;
    int crossings = 0;
    std::size_t first_crossing = 0;
    std::size_t last_crossing = 0;
    int sign = samples[i] > 0 ? 1 : -1;
    while (i < samples.size() && i - last <= gap) {
      if (samples[i] != 0) {
        const int now = samples[i] > 0 ? 1 : -1;
        if (now != sign) {
          if (crossings++ == 0) first_crossing = i;
          last_crossing = i;
        }
        sign = now;
        last = i;
      }
      ++i;
    }
    // Whole half-periods lie between the first and the last sign change.
    const double seconds = static_cast<double>(last + 1 - start) / rate;
    if (seconds > 0.002 && crossings >= 3) {
      const double span = static_cast<double>(last_crossing - first_crossing) / rate;
      std::printf("%.0f %.1f\n", (crossings - 1) / 2.0 / span, seconds * 1000);
    }
  }
  return 0;
}
