// Each program under Valgrind's memcheck, through a normal run and a font
// failure: no invalid reads or writes, no use of uninitialised memory and
// nothing definitely lost.
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace firsttest;
namespace fs = std::filesystem;

namespace {

struct Run {
  const char *name;
  Options options;
  int status;
};

void PrintTo(const Run &row, std::ostream *out) { *out << row.name; }

const Run runs[] = {
    {"NormalEnd", {.events = "3:quit"}, 0},
    {"NoFont", {.font = Font::Missing}, 2},
};

class Memcheck : public ::testing::TestWithParam<std::tuple<Target, Run>> {};

TEST_P(Memcheck, FindsNoErrorsAndNoLeaks) {
  if (getenv("FIRSTTEST_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "memcheck runs the native programs only";
  }
  auto [target, run] = GetParam();
  Options options = run.options;
  options.target = target;
  options.frames = false;
  options.timeoutSeconds = 120;
  options.command = {"valgrind",
                     "--trace-children=yes",
                     "--log-file=valgrind.%p.log",
                     "--leak-check=full",
                     "--show-leak-kinds=definite",
                     "--errors-for-leak-kinds=definite",
                     "--error-exitcode=99"};
  for (const std::string &word : launched(programPath(target))) {
    options.command.push_back(word);
  }
  Process process(options);
  Result r = process.finish();
  std::string report;
  for (const auto &entry : fs::directory_iterator(r.dir)) {
    if (entry.path().filename().string().rfind("valgrind.", 0) == 0) {
      report += readFile(entry.path().string());
    }
  }
  EXPECT_EQ(r.status, run.status) << r.summary() << "\n" << report;
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos)
      << report;
}

INSTANTIATE_TEST_SUITE_P(, Memcheck,
                         ::testing::Combine(bothTargets(),
                                            ::testing::ValuesIn(runs)),
                         TargetAndRowNamed());

} // namespace
