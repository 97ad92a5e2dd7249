// Checks a run report (report_check FILE): every layout re-rated by brute force gives the rating
// written, a layout is shown exactly when it reaches its threshold, and the end line's best
// layout is the last one that became the best. Prints what is wrong; status 1 if anything is.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "support/report_rating.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: report_check FILE\n");
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    const auto faults = kovir::testing::report_faults(lines);
    for (const std::string& fault : faults) std::printf("%s\n", fault.c_str());
    return faults.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "report_check: %s\n", e.what());
    return 1;
  }
}
