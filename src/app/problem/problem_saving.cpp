/*
 * Tests the output path at construction, then writes the problem when the chart is confirmed; a
 * write that fails there is kept as a message instead of thrown, so the run carries on.
 */
#include "app/problem/problem_saving.h"

#include "app/outputs/new_file.h"
#include "app/problem/plant_problem.h"
#include "app/problem/problem_file.h"

#ifndef KOVIR_VERSION
#define KOVIR_VERSION "0.0.0"
#endif

namespace kovir {

namespace {
constexpr const char* kWhat = "the saved problem";
}  // namespace

ProblemSaving::ProblemSaving(std::string path, std::vector<std::string> names, ProblemLabels labels,
                             std::vector<std::vector<float>> flows)
    : path_(std::move(path)),
      names_(std::move(names)),
      labels_(std::move(labels)),
      flows_(std::move(flows)) {
  // Reads path_, since the parameter has been moved from; a throw here comes before anything is
  // typed.
  check_new_file(path_, kWhat);
}

void ProblemSaving::problem_entered(const Records& records) {
  const std::string heading = std::string("A problem typed into KOVIR ") + KOVIR_VERSION + ".";
  try {
    write_new_file(path_, problem_file_text(problem_of(records, names_, labels_, flows_), heading),
                   kWhat);
    saved_ = true;
  } catch (const NewFileError& e) {
    failure_ = e.what();
  }
}

}  // namespace kovir
