// One whole layout (selection, sweep, rating) for a small and for the largest problem, beside
// the floor: one pass that writes every grid cell once and reads every cell and its two
// neighbours once, on the engine's own cell type.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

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
  r.placed_marks.assign(size, "");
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
    r.placed_marks.assign(r.placed_marks.size(), std::string());
    benchmark::DoNotOptimize(maker.build(r, random, clock += 0.055));
    benchmark::ClobberMemory();
  }
}

void layout_small(benchmark::State& state) {
  run_layouts(state, 10, 6, 6);
}
void layout_largest(benchmark::State& state) {
  run_layouts(state, 118, 100, 15);
}

void floor_largest(benchmark::State& state) {
  constexpr int kColumns = 118;
  constexpr int kRows = 100;
  Table<LayoutCell> grid(kRows, kColumns);
  const int stride = grid.columns();
  LayoutCell value = 1;
  for (auto _ : state) {
    LayoutCell* cells = grid.data();
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) cells[r * stride + c] = value;
    }
    value = static_cast<LayoutCell>(value % 15 + 1);
    benchmark::ClobberMemory();
    unsigned differences = 0;
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        const LayoutCell here = cells[r * stride + c];
        differences += (here != cells[r * stride + c - 1]) + (here != cells[(r - 1) * stride + c]);
      }
    }
    benchmark::DoNotOptimize(differences);
  }
}

BENCHMARK(layout_small);
BENCHMARK(layout_largest);
BENCHMARK(floor_largest);

}  // namespace
}  // namespace kovir

BENCHMARK_MAIN();
