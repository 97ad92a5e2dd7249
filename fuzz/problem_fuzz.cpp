// Problem files as `--problem` reads them, from any bytes. A file is either refused, with one
// message a fault, each naming the file, on one line, and without a control character that the
// file could have put there; or it passes, and then the problem it holds is sound, reads back the
// same from the text it is saved as, and types into the entry screens at once: every screen takes
// it without a refusal, and the chart confirmed leaves the very problem in the records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/problem/problem_file.h"
#include "app/problem/problem_typing.h"
#include "app/program/session.h"
#include "generation/run_observer.h"
#include "platform/printing/file_printer.h"
#include "platform/replay/headless_backend.h"
#include "platform/replay/key_script.h"
#include "shell/program_end.h"

namespace {

using namespace kovir;

constexpr const char* kName = "fuzz.kovir.toml";

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

void check_messages(const std::vector<std::string>& messages) {
  if (messages.empty()) broken("a file refused without a message");
  const std::string start = std::string(kName) + ":";
  for (const std::string& m : messages) {
    if (m.rfind(start, 0) != 0) broken("a message that does not name the file: " + m);
    for (const char c : m) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        broken("a message with the control character " + std::to_string(byte) + ": " + m);
      }
    }
  }
}

void check_sound(const PlantProblem& p) {
  const int departments = p.departments();
  if (departments < 2 || departments > 15) broken("a problem of " + std::to_string(departments));
  if (p.areas.size() != static_cast<std::size_t>(departments)) broken("areas not one a department");
  if (!p.names.empty() && p.names.size() != p.areas.size()) broken("names not one a department");
  if (p.chart_codes.size() != static_cast<std::size_t>(departments - 1)) broken("chart rows");
  for (std::size_t a = 0; a < p.chart_codes.size(); ++a) {
    const std::string& row = p.chart_codes[a];
    if (row.size() != static_cast<std::size_t>(departments) - a - 1) broken("a chart row's size");
    if (row.find_first_not_of("AEIOUX") != std::string::npos) broken("a code not of A to X");
  }
  if (p.minimum_degree_rank < 1 || p.minimum_degree_rank > 6) broken("a minimum degree's rank");
}

// Watches the typed problem until the chart is confirmed, and ends the run there.
class Entered final : public RunObserver {
 public:
  Entered(const PlantProblem& expected, const HeadlessBackend& backend)
      : expected_(expected), backend_(backend) {}
  void problem_entered(const Records& records) override {
    entered_ = true;
    // Tones of the parameters' Enter, the last area and the chart's prompt, and no refusal.
    std::vector<float> tones;
    for (const ToneRecord& t : backend_.tones()) tones.push_back(t.frequency_hz);
    if (tones != std::vector<float>{1000, 512, 300}) broken("a screen refused the typed problem");
    if (!(problem_of(records, expected_.names, expected_.labels, expected_.flows) == expected_)) {
      broken("the screens took another problem than the file's");
    }
    throw ProgramEnd{EndReason::Quit};
  }
  GenerationView& watching(GenerationView& screens) override { return screens; }
  void layout_seeded(double /*seconds_since_midnight*/) override {}
  void generation_done(const Records& /*records*/) override {}
  bool entered() const { return entered_; }

 private:
  const PlantProblem& expected_;
  const HeadlessBackend& backend_;
  bool entered_ = false;
};

void check_typed(const PlantProblem& problem) {
  HeadlessBackend backend(parse_key_script(problem_keys(problem).whole() + "{Space}"), 0);
  NoPrinter printer;
  Entered entered(problem, backend);
  Session session(backend, printer, &entered);
  session.run();
  if (!entered.entered()) broken("the typed problem never reached the confirmed chart");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PlantProblem problem;
  try {
    problem = parse_problem(text, kName);
  } catch (const ProblemFileFaults& e) {
    check_messages(e.messages);
    return 0;
  }
  check_sound(problem);
  const std::string saved = problem_file_text(problem);
  try {
    if (!(parse_problem(saved, kName) == problem)) broken("the saved text reads back otherwise");
  } catch (const ProblemFileFaults& e) {
    broken("the saved text is refused: " + std::string(e.what()));
  }
  check_typed(problem);
  return 0;
}
