// One whole layout (selection and rating from the runs along the sweep path) for a small and for
// the largest problem, beside the floor: a pass that writes every square of the largest grid once
// and reads every square with its two neighbours, in plain C++ and, as its yardstick, in SSE2;
// and a whole headless run of the largest problem.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "floor.h"
#include "generation/iterations.h"
#include "generation/sweep.h"
#include "shell/numbers.h"
#include "shell/random.h"
#include "shell/records.h"

namespace kovir {
namespace {

Records problem(int columns, int rows, int departments, unsigned seed) {
  Records r;
  r.grid_columns = static_cast<float>(columns);
  r.grid_rows = static_cast<float>(rows);
  r.department_count = static_cast<float>(departments);
  r.minimum_degree_rank = 4;  // down to O: the search runs its levels
  r.closeness_value_table = kClosenessValues;
  const auto size = static_cast<std::size_t>(departments) + 1;
  r.unit_square_counts.assign(size, 0);
  r.placement_order.assign(size, 0);
  r.closeness_value_chart = Table<float>(departments, departments);
  std::mt19937 gen(seed);
  for (int a = 1; a <= departments; ++a) {
    for (int b = a + 1; b <= departments; ++b) {
      const float v = kClosenessValues[1 + gen() % 6];
      r.closeness_value_chart(a, b) = v;
      r.closeness_value_chart(b, a) = v;
    }
  }
  // The departments fill the plant.
  const int capacity = columns * rows;
  for (int d = 1; d <= departments; ++d) {
    r.unit_square_counts[static_cast<std::size_t>(d)] =
        static_cast<float>(capacity / departments + (d <= capacity % departments ? 1 : 0));
  }
  r.layout_grid = Table<LayoutCell>(rows, columns);
  return r;
}

void run_layouts(benchmark::State& state, int columns, int rows, int departments) {
  Records r = problem(columns, rows, departments, 3);
  ProgramRandom random;
  LayoutMaker maker(r);
  double clock = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(maker.build(r, random, clock += 0.055));
    benchmark::ClobberMemory();
  }
}

void layout_small(benchmark::State& state) {
  run_layouts(state, 10, 6, 6);
}
void layout_largest(benchmark::State& state) {
  run_layouts(state, kMaxGridColumns, kMaxGridRows, 15);
}

void floor_largest(benchmark::State& state) {
  Table<LayoutCell> grid(kLargestRows, kLargestColumns);
  LayoutCell value = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(floor_pass(grid, value));
    value = static_cast<LayoutCell>(value % 15 + 1);
  }
}

void vector_floor_largest(benchmark::State& state) {
  Table<LayoutCell> grid(kLargestRows, kLargestColumns);
  LayoutCell value = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vector_pass(grid, value));
    value = static_cast<LayoutCell>(value % 15 + 1);
  }
}

// The headless program from its first screen to the optimum layout screen on the largest
// problem, as its own process: what a user's whole run costs without the window.
void whole_run_largest(benchmark::State& state) {
  const std::string screenshot = "/tmp/kovir-bench-whole-run-" + std::to_string(getpid()) + ".png";
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      execl(KOVIR_REPLAY_PATH, KOVIR_REPLAY_PATH, "--keys-file", KOVIR_LARGEST_KEYS, "--screenshot",
            screenshot.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("kovir-replay did not finish the whole run");
      break;
    }
  }
  std::remove(screenshot.c_str());
}

BENCHMARK(layout_small);
BENCHMARK(layout_largest);
BENCHMARK(floor_largest);
BENCHMARK(vector_floor_largest);
BENCHMARK(whole_run_largest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace kovir

BENCHMARK_MAIN();
