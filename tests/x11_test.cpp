// Under a real X server (Xvfb): Ctrl+C typed on the keyboard and the window's
// close request end the program after the shutdown screen.
#include "names.h"
#include "program.h"
#include "xserver.h"

#include <gtest/gtest.h>

using namespace firsttest;

namespace {

struct Input {
  const char *name;
  const char *keys; // typed into the window; none: the window is closed
};

void PrintTo(const Input &row, std::ostream *out) { *out << row.name; }

const Input inputs[] = {
    {"LeftCtrlCTyped", "ctrl+c"},
    {"RightCtrlCTyped", "Control_R+c"},
    {"WindowClosed", nullptr},
};

class X11 : public ::testing::TestWithParam<std::tuple<Target, Input>> {
protected:
  static void SetUpTestSuite() { server_ = new XServer; }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override {
    ASSERT_FALSE(server_->display().empty())
        << "Xvfb did not start (is it installed?)";
  }
  static XServer *server_;
};

XServer *X11::server_ = nullptr;

TEST_P(X11, EndsAfterTheShutdownScreen) {
  auto [target, input] = GetParam();
  Options options{target};
  options.env = {"DISPLAY=" + server_->display(), "SDL_VIDEODRIVER",
                 "FIRSTTEST_HOOK_KEEP=2"};
  Process process(options);
  std::string window =
      server_->findWindow("--pid " + std::to_string(process.pid()), process);
  ASSERT_FALSE(window.empty())
      << "no window appeared: " << process.finish().summary();
  // Input that arrives while SDL is still setting up its window can be
  // lost; a user only types once the frames are showing.
  ASSERT_TRUE(process.waitForFlips(3)) << process.finish().summary();
  ASSERT_EQ(input.keys != nullptr ? server_->type(window, input.keys)
                                  : server_->close(window),
            0);

  Result r = process.finish();
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  ASSERT_GE(r.frames.size(), 2u);
  const Frame &last = r.frames.back();
  const Frame &beforeLast = r.frames[r.frames.size() - 2];
  EXPECT_EQ(difference(last, expectedFrame(last, 255, 255, 0, shutdownTexts())),
            "");
  EXPECT_EQ(difference(beforeLast, expectedFrame(beforeLast, 255, 0, 0,
                                                 frameTexts(target))),
            "");
}

INSTANTIATE_TEST_SUITE_P(, X11,
                         ::testing::Combine(::testing::Values(Target::Handheld,
                                                              Target::Desktop),
                                            ::testing::ValuesIn(inputs)),
                         TargetAndRowNamed());

} // namespace
