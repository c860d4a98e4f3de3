// Each program under Valgrind's memcheck, through a normal run, a font
// failure and the fonts SDL_ttf cannot draw safely: no invalid reads or
// writes, no use of uninitialised memory and nothing definitely lost. The
// sanitizers cannot see inside SDL_ttf; memcheck can, so a font the guard
// wrongly lets through shows here as a memory error.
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
  int handheldStatus; // where the handheld's texts differ in what they need
};

void PrintTo(const Run &row, std::ostream *out) { *out << row.name; }

const Run runs[] = {
    {"NormalEnd", {.events = "3:quit"}, 0, 0},
    {"NoFont", {.font = Font::Missing}, 2, 2},
    {"UnsafelyKernedFont",
     {.events = "3:quit", .font = Font::UnsafeKerning},
     2,
     2},
    {"OnePairKernedBackTensOfPixels",
     {.events = "3:quit", .font = Font::SmallBackwardKerning},
     2,
     2},
    {"NegativeLineHeight",
     {.events = "3:quit", .font = Font::NegativeLineHeight},
     2,
     2},
    {"CrossStreamUnsafeKerning",
     {.events = "3:quit", .font = Font::CrossStreamUnsafeKerning},
     2,
     2},
    {"KernCountsPastTheTable",
     {.events = "3:quit", .font = Font::KernCountsPastTheTable},
     0,
     0},
    {"KernedBackToTheTopRow",
     {.events = "3:quit", .font = Font::SmallBackwardKerningToTheTopRow},
     2,
     2},
    {"WoffUnsafeKerning",
     {.events = "3:quit", .font = Font::WoffUnsafeKerning},
     2,
     2},
    // FreeType unpacks it, then cannot open the font in it.
    {"WoffWithoutHorizontalHeader",
     {.events = "3:quit", .font = Font::WoffWithoutHorizontalHeader},
     2,
     2},
    {"CollectionWithAFontOutsideTheFile",
     {.events = "3:quit", .font = Font::CollectionWithAFontOutsideTheFile},
     0,
     0},
    // The missing-glyph box stands for the desktop's apostrophe; the
    // handheld's texts have none, and it draws them.
    {"ZeroAdvancesAndNoApostrophe",
     {.events = "3:quit", .font = Font::ZeroAdvancesNoApostrophe},
     2,
     0},
};

class Memcheck : public ::testing::TestWithParam<std::tuple<Target, Run>> {};

TEST_P(Memcheck, FindsNoErrorsAndNoLeaks) {
  if (getenv("FIRSTTEST_LAUNCHER") != nullptr) {
    // Not registered for such runs (tests/CMakeLists.txt).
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
                     "--error-exitcode=99",
                     std::string("--suppressions=") +
                         FIRSTTEST_MEMCHECK_SUPPRESSIONS};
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
  EXPECT_EQ(r.status,
            target == Target::Handheld ? run.handheldStatus : run.status)
      << r.summary() << "\n"
      << report;
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos)
      << report;
}

INSTANTIATE_TEST_SUITE_P(, Memcheck,
                         ::testing::Combine(bothTargets(),
                                            ::testing::ValuesIn(runs)),
                         TargetAndRowNamed());

} // namespace
