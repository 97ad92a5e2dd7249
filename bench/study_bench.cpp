// The study of a problem: the largest problem (15 departments on 118 x 100) and the benchmarks'
// problems of 8 and 11 departments, each part timed on its own, and the whole study as
// `kovir-replay --study` runs it on each example (its own process).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench_problem.h"
#include "study/layouts.h"
#include "study/reach.h"
#include "study/study.h"
#include "study/sweep_best.h"

namespace kovir {
namespace {

// The whole study of a problem of `departments` on `columns` x `rows`; the counters say whether
// the reach was exact and the sweep's best proven.
void study_of_bench_problem(benchmark::State& state) {
  const Records r =
      bench_problem(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int>(state.range(2)), 7);
  study::Study s;
  for (auto _ : state) {
    s = study::study_of(r, {}, nullptr);
    benchmark::DoNotOptimize(s.sweep.best_rating);
  }
  state.counters["reach_exact"] = s.reach.exact ? 1 : 0;
  state.counters["sweep_proven"] = s.sweep.proven ? 1 : 0;
  state.counters["layouts"] = static_cast<double>(s.reach.layouts);
}
BENCHMARK(study_of_bench_problem)
    ->Args({16, 10, 8})
    ->Args({40, 30, 11})
    ->Args({118, 100, 11})
    ->Args({118, 100, 12})
    ->Args({118, 100, 15})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The walk of the method's reach alone: layouts walked a second.
void reach_walk(benchmark::State& state) {
  Records r = bench_problem(118, 100, 15, 7);
  // No A in the chart and the minimum A: every position drawn, all 15! orders in the tree.
  r.minimum_degree_rank = 1;
  for (int a = 1; a <= 15; ++a) {
    for (int b = 1; b <= 15; ++b) {
      if (r.closeness_value_chart(a, b) == kClosenessValues[1]) {
        r.closeness_value_chart(a, b) = kClosenessValues[2];
      }
    }
  }
  study::Layouts layouts(r);
  std::uint64_t walked = 0;
  for (auto _ : state) {
    const study::Reach reach = study::reach_of(r, layouts, 100000);
    walked += reach.layouts;
  }
  state.counters["layouts_per_s"] =
      benchmark::Counter(static_cast<double>(walked), benchmark::Counter::kIsRate);
}
BENCHMARK(reach_walk)->Unit(benchmark::kMillisecond);

// The study as a run report or a run book holds it at the end of a run (the budget of a study in
// a run), on the whole runs' largest problem: 15 departments filling 118 x 100 squares, 14 of 780
// squares and one of 880, the minimum degree A, and the codes of the key script's runs: engine
// (A E I O U X U I E by pair) or drawing (every pair U: every order rates 0, and the walk of the
// method's reach goes to its budget).
void study_in_run_largest(benchmark::State& state, bool drawing) {
  Records r = bench_problem(118, 100, 15, 7);
  r.minimum_degree_rank = 1;
  r.rating_thresholds[0] = drawing ? 0 : 1040;
  r.layouts_per_iteration = 1000;
  const int codes[] = {1, 2, 3, 4, 5, 6, 5, 3, 2};
  for (int a = 1; a <= 15; ++a) {
    r.unit_square_counts[static_cast<std::size_t>(a)] = a < 15 ? 780 : 880;
    for (int b = a + 1; b <= 15; ++b) {
      const int code = drawing ? 5 : codes[(a * 7 + b * 3) % 9];
      const float v = kClosenessValues[static_cast<std::size_t>(code)];
      r.closeness_value_chart(a, b) = v;
      r.closeness_value_chart(b, a) = v;
    }
  }
  study::Study s;
  for (auto _ : state) {
    s = study::study_of(r, {}, nullptr, study::kInRunBudget);
    benchmark::ClobberMemory();
  }
  state.counters["sweep_best"] = static_cast<double>(s.sweep.best_rating);
  state.counters["branches"] = static_cast<double>(s.sweep.branches);
  state.counters["layouts"] = static_cast<double>(s.reach.layouts);
  state.counters["reach_best"] = static_cast<double>(s.reach.best_rating);
}
BENCHMARK_CAPTURE(study_in_run_largest, engine, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(study_in_run_largest, drawing, true)->Unit(benchmark::kMillisecond);

// `kovir-replay --problem EXAMPLE --study FILE`, the whole program's way.
void study_example(benchmark::State& state, const char* example) {
  const std::string problem = std::string(KOVIR_EXAMPLES_DIR) + "/" + example + ".kovir.toml";
  const std::string out = "/tmp/kovir-bench-study-" + std::to_string(getpid()) + ".json";
  for (auto _ : state) {
    std::remove(out.c_str());
    const pid_t child = fork();
    if (child == 0) {
      execl(KOVIR_REPLAY_PATH, KOVIR_REPLAY_PATH, "--problem", problem.c_str(), "--study",
            out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("kovir-replay --study did not finish");
      break;
    }
  }
  std::remove(out.c_str());
}
BENCHMARK_CAPTURE(study_example, press_shop, "press-shop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(study_example, clinic, "clinic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(study_example, nug12, "nug12")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(study_example, nug15, "nug15")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kovir
