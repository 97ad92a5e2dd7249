/*
 * Checks the study's path at construction, then works out and writes the study when the problem is
 * entered, keeping a failure as text instead of letting it stop the run.
 */
#include "app/program/study_file.h"

#include <nlohmann/json.hpp>

#include "app/outputs/new_file.h"
#include "app/outputs/study_json.h"
#include "study/study.h"

namespace kovir {

namespace {
constexpr const char* kWhat = "the study";
}  // namespace

StudyFile::StudyFile(std::string path, std::vector<std::vector<float>> flows)
    : path_(std::move(path)), flows_(std::move(flows)) {
  check_new_file(path_, kWhat);
}

void StudyFile::problem_entered(const Records& records) {
  // Once written, later calls change nothing; a failed write leaves written_ false.
  if (written_) return;
  const std::optional<Table<float>> flows = flows_table(flows_);
  const study::Study study = study::study_of(records, {}, flows ? &*flows : nullptr);
  try {
    write_new_file(path_, study_json(study).dump(2) + "\n", kWhat);
    written_ = true;
  } catch (const NewFileError& e) {
    failure_ = e.what();
  }
}

}  // namespace kovir
