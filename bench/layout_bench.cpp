// One whole layout (selection and rating from the runs along the sweep path) for a small and for
// the largest problem, beside the floor: a pass that writes every square of the largest grid once
// and reads every square with its two neighbours, in plain C++ and, as its yardstick, in SSE2.
// A shown layout of the largest problem drawn on the page, beside writing its area's pixels once.
// And two whole headless runs of the largest problem: one that shows no layout, one that shows
// every layout, and the same with the run report and with the run book, and the outlines of a
// shown layout as the run book draws them. A shown layout screen
// beside writing the bytes it changes once, and number_text beside std::to_chars. And a frame of
// the optimum screen's rings as the window shows it: the ring drawn,
// what changed found and scaled into a 1152 x 864 screen, one frame after another and after a
// frame's sleep each.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/book/layout_svg.h"
#include "bench_problem.h"
#include "floor.h"
#include "generation/iterations.h"
#include "generation/sweep.h"
#include "platform/files/console_fonts.h"
#include "platform/imaging/sharp_scaling.h"
#include "platform/imaging/shown_page.h"
#include "presentation/generation_screens.h"
#include "presentation/layout_drawing.h"
#include "presentation/optimum_screen.h"
#include "shell/machine.h"
#include "shell/numbers.h"
#include "shell/random.h"
#include "shell/records.h"

namespace kovir {
namespace {

void run_layouts(benchmark::State& state, int columns, int rows, int departments) {
  Records r = bench_problem(columns, rows, departments, 3);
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

// A machine with nothing behind it but its page: blank fonts, no keys, no sound, no printer.
class Stand : public Backend, public Printer {
 public:
  void attach(const Page&, Keyboard&) override {}
  bool wait_for_press(std::optional<double>) override { return false; }
  void poll() override {}
  void wait_outside(double) override {}
  void outside_done() override {}
  void before_retry() override {}
  void frame_done() override {}
  void tone(float, float) override {}
  double clock_s() override { return 0; }
  void tell(const std::string&) override {}
  void show_input_cursor(std::optional<InputCursor>) override {}
  void begin_job() override {}
  void write(std::string_view) override {}
  void end_job() override {}
  void cancel_job() noexcept override {}
};

Font blank_font(std::uint8_t height_px) {
  std::vector<std::uint8_t> psf1{0x36, 0x04, 0, height_px};
  psf1.resize(psf1.size() + std::size_t{256} * height_px, 0);
  return Font::from_psf1(psf1);
}

struct DrawingMachine {
  Stand stand;
  Font large = blank_font(14);
  Font small = blank_font(8);
  ProgramRandom random;
  Machine m{stand, large, small, stand, random};
};

// Layouts of the largest problem as the engine lays them, a few different ones in turn.
std::vector<Table<LayoutCell>> largest_layouts() {
  Records r = bench_problem(kLargestColumns, kLargestRows, 15, 3);
  ProgramRandom random;
  LayoutMaker maker(r);
  std::vector<Table<LayoutCell>> layouts;
  for (int k = 0; k < 8; ++k) {
    maker.build(r, random, 0.055 * (k + 1));
    maker.lay(r, r.layout_grid);
    layouts.push_back(r.layout_grid);
  }
  return layouts;
}

constexpr auto kDrawnColumns = static_cast<float>(kLargestColumns);
constexpr auto kDrawnRows = static_cast<float>(kLargestRows);

// A shown layout of the largest problem: every unit square drawn in the open layout area.
void draw_largest(benchmark::State& state) {
  const std::vector<Table<LayoutCell>> layouts = largest_layouts();
  DrawingMachine d;
  open_layout_area(d.m, kDrawnColumns, kDrawnRows, 1);
  std::size_t k = 0;
  for (auto _ : state) {
    draw_layout(d.m, layouts[k++ % layouts.size()], kDrawnColumns, kDrawnRows, 1);
    benchmark::DoNotOptimize(d.m.page().pixels().data());
    benchmark::ClobberMemory();
  }
}

// The yardstick of the drawing: every pixel row of the same layout area written once with
// memset, on a page of the same size.
void area_memset_largest(benchmark::State& state) {
  const PixelBox area = layout_area(kDrawnColumns, kDrawnRows, 1);
  std::vector<std::uint8_t> page(std::size_t{640} * 350, 0);
  const std::size_t width =
      static_cast<std::size_t>(area.x2) - static_cast<std::size_t>(area.x1) + 1;
  int colour = 1;
  for (auto _ : state) {
    for (int y = area.y1; y <= area.y2; ++y) {
      std::memset(page.data() + static_cast<std::size_t>(y) * 640 + area.x1, colour, width);
    }
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
    colour = colour % 15 + 1;
  }
}

// A machine with the program's own fonts whose user answers every wait with Enter: the
// generation screens run through their pauses and key waits, and `waited` is called at each
// wait with the page as it stands then.
class EnterStand final : public Stand {
 public:
  std::function<void()> waited;
  void attach(const Page&, Keyboard& keys) override { keys_ = &keys; }
  bool wait_for_press(std::optional<double>) override {
    if (waited) waited();
    keys_->press(Key::character(kEnter));
    return true;
  }

 private:
  Keyboard* keys_ = nullptr;
};

// The largest problem as the generation screens show it: 15 departments of 78000 in a plant of
// 1180 x 1000 with unit squares of side 10.
struct LargestScreens {
  EnterStand stand;
  ProgramRandom random;
  Machine m{stand, large_console_font(), small_console_font(), stand, random};
  Records r = [] {
    Records records = bench_problem(kLargestColumns, kLargestRows, 15, 3);
    records.plant_length = 1180;
    records.plant_width = 1000;
    records.unit_square_side = 10;
    records.department_areas.assign(16, 78000);
    records.department_areas[15] = 88000;
    return records;
  }();
  GenerationScreens screens{m, r};
  LargestScreens() { screens.prepare(); }
  // One shown layout: its header, its pause, the layout with the legend, the rating and the key
  // boxes, the key, the boxes erased.
  void shown(const Table<LayoutCell>& grid, int layout) {
    screens.header(layout, 1);
    screens.show(layout, 1, 1040, grid);
  }
};

// A shown layout screen of the largest problem, from one layout's header to the next one's, the
// engine's work left out: what the page shows between them.
void shown_layout_screen_largest(benchmark::State& state) {
  const std::vector<Table<LayoutCell>> layouts = largest_layouts();
  LargestScreens s;
  std::size_t k = 0;
  for (auto _ : state) {
    s.shown(layouts[k % layouts.size()], static_cast<int>(k % 1000) + 1);
    ++k;
    benchmark::DoNotOptimize(s.m.page().pixels().data());
    benchmark::ClobberMemory();
  }
}

// The yardstick of a shown layout screen: every byte that it changes on the page, from the page
// before the header to the page at its pause, on to the page at the key and to the page after
// it, written with memset. A row's changed bytes are one memset where they lie less than 16
// bytes apart.
void shown_layout_memset_largest(benchmark::State& state) {
  const std::vector<Table<LayoutCell>> layouts = largest_layouts();
  struct Run {
    std::size_t at;
    std::size_t length;
  };
  std::vector<std::vector<Run>> changes;  // one list of runs a shown layout
  std::size_t changed_bytes = 0;
  {
    LargestScreens s;
    std::vector<std::vector<std::uint8_t>> pages;
    s.stand.waited = [&] { pages.push_back(s.m.page().pixels()); };
    for (std::size_t k = 0; k < layouts.size(); ++k) {
      pages.clear();
      pages.push_back(s.m.page().pixels());
      s.shown(layouts[k], static_cast<int>(k) + 1);
      pages.push_back(s.m.page().pixels());
      std::vector<Run> runs;
      const auto width = static_cast<std::size_t>(s.m.page().width_px());
      for (std::size_t p = 1; p < pages.size(); ++p) {
        const std::vector<std::uint8_t>& before = pages[p - 1];
        const std::vector<std::uint8_t>& after = pages[p];
        for (std::size_t row = 0; row < before.size(); row += width) {
          std::size_t x = 0;
          while (x < width) {
            if (before[row + x] == after[row + x]) {
              ++x;
              continue;
            }
            std::size_t end = x + 1;
            for (std::size_t gap = 0; end + gap < width && gap < 16;) {
              if (before[row + end + gap] != after[row + end + gap]) {
                end += gap + 1;
                gap = 0;
              } else {
                ++gap;
              }
            }
            runs.push_back({row + x, end - x});
            changed_bytes += end - x;
            x = end;
          }
        }
      }
      changes.push_back(std::move(runs));
    }
  }
  std::vector<std::uint8_t> page(std::size_t{640} * 350, 0);
  std::size_t k = 0;
  int colour = 1;
  for (auto _ : state) {
    for (const Run& run : changes[k++ % changes.size()]) {
      std::memset(page.data() + run.at, colour, run.length);
    }
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
    colour = colour % 15 + 1;
  }
  state.counters["bytes"] =
      static_cast<double>(changed_bytes) / static_cast<double>(changes.size());
}

// number_text for the numbers the screens show (department numbers, areas, layout numbers,
// ratings, and areas with a fraction), beside std::to_chars writing the same value in the form
// number_text writes it in: whole values as %.0f, the others as %.7g or, beyond 10^7 or below
// 0.01, %.6e.
const std::vector<float>& shown_numbers() {
  static const std::vector<float> values = [] {
    std::vector<float> v;
    std::mt19937 bits(30);
    for (int k = 0; k < 256; ++k) {
      switch (k % 8) {
        case 0:
          v.push_back(static_cast<float>(1 + k % 15));
          break;
        case 1:
          v.push_back(78000);
          break;
        case 2:
          v.push_back(static_cast<float>(1 + bits() % 1000));
          break;
        case 3:
          v.push_back(static_cast<float>(static_cast<int>(bits() % 4001) - 2000));
          break;
        case 4:
          v.push_back(static_cast<float>(bits() % 100000) / 4.0F);
          break;
        case 5:
          v.push_back(static_cast<float>(bits() % 100000) / 100.0F);
          break;
        case 6:
          v.push_back(1040);
          break;
        default:
          v.push_back(static_cast<float>(bits() % 10000) * 1e5F);
          break;
      }
    }
    return v;
  }();
  return values;
}

void number_text_shown(benchmark::State& state) {
  const std::vector<float>& values = shown_numbers();
  std::size_t k = 0;
  for (auto _ : state) {
    std::string text = number_text(values[k++ % values.size()]);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
}

void to_chars_shown(benchmark::State& state) {
  struct Use {
    double value;
    std::chars_format format;
    int precision;
  };
  std::vector<Use> uses;
  for (const float value : shown_numbers()) {
    const float magnitude = std::fabs(value);
    const auto wide = static_cast<double>(magnitude);
    if (magnitude == std::floor(magnitude) && magnitude < 1e7F) {
      uses.push_back({wide, std::chars_format::fixed, 0});
    } else if (magnitude >= 1e7F || magnitude < 0.01F) {
      uses.push_back({wide, std::chars_format::scientific, 6});
    } else {
      uses.push_back({wide, std::chars_format::general, 7});
    }
  }
  std::size_t k = 0;
  char text[64];
  for (auto _ : state) {
    const Use& use = uses[k++ % uses.size()];
    const auto end = std::to_chars(text, text + sizeof text, use.value, use.format, use.precision);
    benchmark::DoNotOptimize(end.ptr);
    benchmark::DoNotOptimize(text);
    benchmark::ClobberMemory();
  }
}

// The headless program from its first screen to the optimum layout screen on the largest
// problem, as its own process: what a user's whole run costs without the window.
// With `file_option` (--report or --book), the run writes that file too, removed again after
// each run (untimed).
void whole_run(benchmark::State& state, const char* keys_file, const char* file_option = nullptr) {
  const std::string stem = "/tmp/kovir-bench-whole-run-" + std::to_string(getpid());
  const std::string screenshot = stem + ".png";
  const std::string file =
      stem + (file_option != nullptr && std::string(file_option) == "--book" ? ".html" : ".jsonl");
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      if (file_option != nullptr) {
        execl(KOVIR_REPLAY_PATH, KOVIR_REPLAY_PATH, "--keys-file", keys_file, "--screenshot",
              screenshot.c_str(), file_option, file.c_str(), static_cast<char*>(nullptr));
      } else {
        execl(KOVIR_REPLAY_PATH, KOVIR_REPLAY_PATH, "--keys-file", keys_file, "--screenshot",
              screenshot.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("kovir-replay did not finish the whole run");
      break;
    }
    if (file_option != nullptr) {
      state.PauseTiming();
      std::remove(file.c_str());
      state.ResumeTiming();
    }
  }
  std::remove(screenshot.c_str());
}

// No layout shown: the engine's run.
void whole_run_largest(benchmark::State& state) {
  whole_run(state, KOVIR_LARGEST_KEYS);
}
// Every layout shown: the drawing's run.
void whole_run_largest_drawn(benchmark::State& state) {
  whole_run(state, KOVIR_LARGEST_DRAWN_KEYS);
}
// The same runs with the run report (a line for each of the 3000 layouts) and with the run book.
void whole_run_largest_report(benchmark::State& state) {
  whole_run(state, KOVIR_LARGEST_KEYS, "--report");
}
void whole_run_largest_drawn_report(benchmark::State& state) {
  whole_run(state, KOVIR_LARGEST_DRAWN_KEYS, "--report");
}
void whole_run_largest_drawn_book(benchmark::State& state) {
  whole_run(state, KOVIR_LARGEST_DRAWN_KEYS, "--book");
}

// The outlines of a shown layout of the largest problem as the run book draws it: the SVG
// paths of its departments, made as the run shows it.
void book_layout_paths_largest(benchmark::State& state) {
  const std::vector<Table<LayoutCell>> layouts = largest_layouts();
  std::size_t k = 0;
  for (auto _ : state) {
    const std::string paths =
        layout_paths(layouts[k++ % layouts.size()], {kLargestColumns, kLargestRows});
    benchmark::DoNotOptimize(paths.data());
    benchmark::ClobberMemory();
  }
}

// The optimum screen's rings in the layout area of the window measurement's problem (a plant of
// 100 x 60 with unit squares of side 3), shown as the window shows them: what the page was drawn
// in is compared with what the screen shows, and only the screen pixels that the changed pixels
// take part in are scaled. With `sleep`, each frame follows a frame's sleep, as in the window,
// where the caches have gone cold by then; the sleep is not timed. The parts are counters, in µs
// a frame.
void rings_frame(benchmark::State& state, bool sleep) {
  constexpr int kScreenWidth = 1152;
  constexpr int kScreenHeight = 864;
  DrawingMachine d;
  Page& page = d.m.page();
  const float columns = 100.0F / 3;
  const float rows = 60.0F / 3;
  open_layout_area(d.m, columns, rows, drawing_scale_for(3, 100, columns, rows));
  const int width = page.width_px();
  const int height = page.height_px();
  const SharpScaler scaler(width, height, kScreenWidth, kScreenHeight);
  std::array<std::uint32_t, 16> colours{};
  for (int c = 0; c < 16; ++c) colours[static_cast<std::size_t>(c)] = page.rgb_of(c);
  std::vector<std::uint32_t> screen(std::size_t{kScreenWidth} * kScreenHeight);
  SharpScaler::Workspace workspace;
  ShownPage shown;
  shown.take(page.pixels(), width, height, std::nullopt);
  scaler.scale(shown.pixels(), colours, {0, 0, kScreenWidth, kScreenHeight}, screen.data(),
               kScreenWidth, workspace);
  std::uint64_t shown_changes = page.change_count();
  std::vector<PixelBox> drawn_in;
  using Clock = std::chrono::steady_clock;
  Clock::duration drawing{};
  Clock::duration finding{};
  Clock::duration scaling{};
  for (auto _ : state) {
    if (sleep) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    draw_ring(d.m);
    const auto drawn = Clock::now();
    drawn_in.clear();
    for (int band = 0; band < page.change_bands(); ++band) {
      const PixelBox box = page.changed_in_band(band, shown_changes);
      if (box.x1 <= box.x2) drawn_in.push_back(box);
    }
    const std::vector<PixelBox>& changed =
        shown.take(page.pixels(), width, height, std::nullopt, drawn_in);
    shown_changes = page.change_count();
    const auto found = Clock::now();
    for (std::size_t k = 0; k < changed.size(); ++k) {
      scaler.scale_runs(shown.pixels(), colours, shown.runs_of(k), screen.data(), kScreenWidth,
                        workspace);
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
    const auto scaled = Clock::now();
    drawing += drawn - start;
    finding += found - drawn;
    scaling += scaled - found;
  }
  const auto us = [](Clock::duration t) {
    return std::chrono::duration<double, std::micro>(t).count();
  };
  const auto per_frame = benchmark::Counter::kAvgIterations;
  state.counters["draw_us"] = benchmark::Counter(us(drawing), per_frame);
  state.counters["find_us"] = benchmark::Counter(us(finding), per_frame);
  state.counters["scale_us"] = benchmark::Counter(us(scaling), per_frame);
}
void rings_frame(benchmark::State& state) {
  rings_frame(state, false);
}
void rings_frame_after_sleep(benchmark::State& state) {
  rings_frame(state, true);
}

BENCHMARK(layout_small);
BENCHMARK(layout_largest);
BENCHMARK(floor_largest);
BENCHMARK(vector_floor_largest);
BENCHMARK(draw_largest);
BENCHMARK(area_memset_largest);
BENCHMARK(shown_layout_screen_largest);
BENCHMARK(shown_layout_memset_largest);
BENCHMARK(number_text_shown);
BENCHMARK(to_chars_shown);
BENCHMARK(whole_run_largest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(whole_run_largest_drawn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(whole_run_largest_report)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(whole_run_largest_drawn_report)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(whole_run_largest_drawn_book)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(book_layout_paths_largest);
BENCHMARK(rings_frame)->Unit(benchmark::kMicrosecond);
// A frame's sleep each: about 300 frames in five seconds.
BENCHMARK(rings_frame_after_sleep)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace kovir

BENCHMARK_MAIN();
