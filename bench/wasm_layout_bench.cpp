// layout_largest for WebAssembly, where Google Benchmark is not to be had: the same problem and
// the same work as layout_bench.cpp's, timed with the steady clock, run by node. It is built as
// the page is (emscripten's Asyncify and C++ exceptions, one wait that sleeps), so that the
// engine's code here is the page's: Asyncify changes every function that calls through a
// pointer, as the engine does for its random numbers.
//   node kovir-bench-wasm.js   prints "layout_largest NS ns" (the median of 9 rounds of 0.4 s)
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_problem.h"
#include "generation/iterations.h"
#include "generation/sweep.h"
#include "shell/random.h"
#include "shell/records.h"

// The body is JavaScript, which clang-format would take apart.
// clang-format off
EM_ASYNC_JS(void, kovir_bench_turn, (), { await new Promise((resolve) => setTimeout(resolve, 0)); });
// clang-format on

int main() {
  using namespace kovir;
  using Clock = std::chrono::steady_clock;
  Records r = bench_problem(kMaxGridColumns, kMaxGridRows, 15, 3);
  ProgramRandom random;
  LayoutMaker maker(r);
  double clock = 0;
  float sink = 0;
  std::vector<double> rounds;
  for (int round = 0; round < 9; ++round) {
    kovir_bench_turn();
    long long layouts = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(400)) {
      sink += maker.build(r, random, clock += 0.055);
      ++layouts;
      now = Clock::now();
    }
    rounds.push_back(std::chrono::duration<double, std::nano>(now - start).count() /
                     static_cast<double>(layouts));
  }
  std::sort(rounds.begin(), rounds.end());
  std::printf("layout_largest %.0f ns (%g)\n", rounds[rounds.size() / 2],
              static_cast<double>(sink > 0 ? 1 : 0));
  return 0;
}
