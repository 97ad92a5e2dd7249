// `--study FILE` and the flows of problem files: read, checked, saved again, and studied by the
// replay.
#include "app/program/study_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/problem/problem_file.h"

namespace kovir {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kThree =
    "version = 1\n[plant]\nlength = 30\nwidth = 20\n[departments]\nareas = [200, 200, 100]\n"
    "[chart]\nrows = [\"A E\", \"I\"]\n";

// The flows are deliberately not symmetric: 1 to 3 is 2.5 while 3 to 1 is 1000, so a reader that
// mirrored or transposed the rows would fail here. The number forms 5, 2.5 and 1e3 all have to end
// up as floats.
TEST(Flows, AreReadAndWrittenBackAsTheyWere) {
  const PlantProblem p =
      parse_problem(kThree + "[flows]\nrows = [[0, 5, 2.5], [5, 0, 3], [1e3, 3, 0]]\n", "p.toml");
  EXPECT_EQ(p.flows, (std::vector<std::vector<float>>{{0, 5, 2.5F}, {5, 0, 3}, {1000, 3, 0}}));
  EXPECT_EQ(parse_problem(problem_file_text(p), "saved.toml"), p);
  EXPECT_TRUE(parse_problem(kThree, "none.toml").flows.empty());
  // A problem without flows must be written without the table, not with an empty one.
  EXPECT_EQ(problem_file_text(parse_problem(kThree, "none.toml")).find("[flows]"),
            std::string::npos);
}

TEST(Flows, EachFaultIsToldWithItsLine) {
  struct Case {
    const char* flows;
    const char* told;
  };
  const Case cases[] = {
      {"[flows]\nrows = [[0, 1, 2], [1, 0, 2]]\n", "p.toml:10: flows: needs rows = [ ... ]"},
      {"[flows]\nrows = [[0, 1], [1, 0, 2], [2, 2, 0]]\n",
       "p.toml:10: flows of department 1: needs a list of 3 numbers"},
      {"[flows]\nrows = [[0, 1, 2], [1, 0, -2], [2, 2, 0]]\n",
       "p.toml:10: flows of department 2: -2 is below 0"},
      {"[flows]\nrows = [[0, 1, 2], [1, 0, \"2\"], [2, 2, 0]]\n",
       "p.toml:10: flows of department 2: needs a number"},
      {"[flows]\nrows = [[0, 1, 2], [1, 0, 2], [2, 2, 0]]\ncolumns = 3\n",
       "p.toml:11: columns: no such field of [flows]"},
      {"[flows]\n", "p.toml:9: flows: needs rows = [ ... ]"},
  };
  for (const Case& c : cases) {
    try {
      parse_problem(kThree + c.flows, "p.toml");
      ADD_FAILURE() << "no fault for " << c.flows;
    } catch (const ProblemFileFaults& e) {
      // Stops the test on a wrong count, since the next line reads the first message.
      ASSERT_EQ(e.messages.size(), 1U) << e.what();
      // rfind from position 0 can match only at the start, so this compares a prefix and leaves
      // the rest of the message free.
      EXPECT_EQ(e.messages[0].rfind(c.told, 0), 0U) << e.messages[0];
    }
  }
}

// A scratch directory named by process id, so test processes running side by side do not share
// files. The destructor removes it also when a failed ASSERT returns early.
struct Folder {
  fs::path dir = fs::temp_directory_path() / ("kovir-study-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(dir); }
  ~Folder() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // The shell gets args as written, so quoting is up to the caller. Each call overwrites the
  // errors file, which therefore tells of the latest run only.
  int replay(const std::string& args) const {
    const std::string command =
        std::string(KOVIR_REPLAY_PATH) + " " + args + " 2>'" + path("errors") + "'";
    const int status = std::system(command.c_str());
    // Exit statuses are 0 to 255, so -1 marks a replay that did not exit by itself, such as one
    // ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string read(const std::string& name) const {
    std::stringstream text;
    text << std::ifstream(path(name)).rdbuf();
    return text.str();
  }
};

std::string example(const std::string& name) {
  return std::string(KOVIR_SOURCE_DIR) + "/examples/" + name + ".kovir.toml";
}

// The press shop's study, with no keys: every figure there, exact, and true to itself.
TEST(StudyFile, TheReplayWritesTheStudyOfAProblemFileWithNoKeys) {
  Folder f;
  ASSERT_EQ(f.replay("--problem " + example("press-shop") + " --study " + f.path("s.json")), 0)
      << f.read("errors");
  const json s = json::parse(f.read("s.json"));
  const json& reach = s.at("reach");
  EXPECT_TRUE(reach.at("exact").get<bool>());
  EXPECT_EQ(reach.at("layouts"), 6);  // minimum E: only the first department is drawn here
  double sum = 0;
  float best = -1e9F;
  for (const json& d : reach.at("distribution")) {
    sum += d.at("chance").get<double>();
    best = std::max(best, d.at("rating").get<float>());
  }
  EXPECT_NEAR(sum, 1, 1e-12);
  EXPECT_EQ(reach.at("best_rating").get<float>(), best);
  // Sorted, the order must be 1 to 6, which shows that each department is placed exactly once.
  std::vector<int> order = reach.at("best_order").get<std::vector<int>>();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_GE(reach.at("pass_chance").get<double>(), 0);
  EXPECT_TRUE(s.at("sweep").at("proven").get<bool>());
  // With the next line this gives a chain: best reachable rating, at most the sweep's best, at
  // most the bound.
  EXPECT_GE(s.at("sweep").at("best_rating").get<float>(), best);
  EXPECT_GE(s.at("bound").get<float>(), s.at("sweep").at("best_rating").get<float>());
  EXPECT_TRUE(s.at("exchange").contains("steps"));
  EXPECT_FALSE(s.contains("flow"));
  // Never over an existing file.
  EXPECT_EQ(f.replay("--problem " + example("press-shop") + " --study " + f.path("s.json")), 1);
  // The exit status alone would not show that the first study was left as it was.
  EXPECT_EQ(json::parse(f.read("s.json")), s);
}

// A problem saved from a run of a problem file with flows keeps them, and its study has them.
TEST(StudyFile, FlowsAreSavedAgainAndStudied) {
  Folder f;
  ASSERT_EQ(f.replay("--problem " + example("nug12") + " --keys '{Space}' --save-problem " +
                     f.path("saved.toml")),
            0)
      << f.read("errors");
  EXPECT_EQ(read_problem_file(f.path("saved.toml")).flows,
            read_problem_file(example("nug12")).flows);
  ASSERT_EQ(f.replay("--problem " + example("nug12") + " --study " + f.path("s.json")), 0);
  const json s = json::parse(f.read("s.json"));
  EXPECT_EQ(s.at("flow").at("best_score"), 578);
}

}  // namespace
}  // namespace kovir
