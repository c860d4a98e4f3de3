// Under a real X server (Xvfb): Ctrl+C typed on the keyboard and the window's
// close request end the program after the shutdown screen, and a lost X
// connection ends it at once.
#include "hand_over.h"
#include "names.h"
#include "program.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace firsttest;

namespace {

const WindowInput inputs[] = {
    {"LeftCtrlCTyped", "ctrl+c"},
    {"RightCtrlCTyped", "Control_R+c"},
    {"WindowClosed", nullptr},
};

// The window the program's frames go to, once they are showing: input that
// arrives while SDL is still setting up can be lost, and SDL 2 beneath
// sdl12-compat may replace the window it made first (a renderer that needs
// another kind of window makes it anew). Empty, with the failure added,
// when no frames or no window came.
std::string frameWindow(const XServer &server, Process &process) {
  if (!process.waitForFlips(3)) {
    ADD_FAILURE() << "no frames: " << process.finish().summary();
    return "";
  }
  std::string window =
      server.findWindow("--pid " + std::to_string(process.pid()), process);
  if (window.empty()) {
    ADD_FAILURE() << "no window appeared: " << process.finish().summary();
  }
  return window;
}

class X11 : public ::testing::TestWithParam<std::tuple<Target, WindowInput>> {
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
  std::string window = frameWindow(*server_, process);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(server_->give(window, input), 0);

  Result r = process.finish();
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  ASSERT_GE(r.frames.size(), 2u);
  const Frame &last = r.frames.back();
  const Frame &beforeLast = r.frames[r.frames.size() - 2];
  EXPECT_TRUE(
      sameFrame(last, expectedFrame(last, 255, 255, 0, shutdownTexts())));
  EXPECT_TRUE(sameFrame(
      beforeLast, expectedFrame(beforeLast, 255, 0, 0, frameTexts(target))));
}

INSTANTIATE_TEST_SUITE_P(, X11,
                         ::testing::Combine(bothTargets(),
                                            ::testing::ValuesIn(inputs)),
                         TargetAndRowNamed());

// Xlib ends the program with status 1 and its message when the connection to
// the X server is lost. The exit handler must not hang on a display that is
// gone, and the handheld still hands over to the menu.
struct Loss {
  const char *name;
  Target target;
  bool serverEnds; // or the server drops just this client
  int status;      // the menu stand-in's 42 when the menu starts
};

void PrintTo(const Loss &row, std::ostream *out) { *out << row.name; }

const Loss losses[] = {
    {"DesktopServerEnds", Target::Desktop, true, 1},
    {"DesktopClientKilled", Target::Desktop, false, 1},
    {"HandheldServerEnds", Target::Handheld, true, 42},
    {"HandheldClientKilled", Target::Handheld, false, 42},
};

class X11Lost : public HandOverTest,
                public ::testing::WithParamInterface<Loss> {
protected:
  void SetUp() override {
    if (GetParam().target == Target::Handheld) {
      HandOverTest::SetUp();
    }
  }
};

TEST_P(X11Lost, EndsPromptlyWithXlibsStatus) {
  const Loss &loss = GetParam();
  XServer server; // its own, since it may be ended
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Options options{loss.target};
  options.env = {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER"};
  options.frames = false;
  options.menu = loss.target == Target::Handheld;
  options.timeoutSeconds = 5;
  Process process(options);
  std::string window = frameWindow(server, process);
  ASSERT_FALSE(window.empty());
  if (loss.serverEnds) {
    server.stop();
  } else {
    ASSERT_EQ(server.killClient(window), 0);
  }

  Result r = process.finish();
  EXPECT_FALSE(r.timedOut) << "it hung on the lost display";
  EXPECT_EQ(r.status, loss.status) << r.summary();
  // Xlib's message, which depends on what it was doing when the connection
  // went: reading (the connection broke, or an I/O error), or a request on a
  // window that had gone with it.
  const std::string xlibMessages[] = {
      "X connection to " + server.display() + " broken", "XIO:  fatal IO error",
      "X Error of failed request"};
  EXPECT_TRUE(std::any_of(std::begin(xlibMessages), std::end(xlibMessages),
                          [&](const std::string &message) {
                            return r.err.find(message) != std::string::npos;
                          }))
      << r.err;
  if (loss.target == Target::Handheld) {
    EXPECT_NE(r.menu.find("cwd=/usr/gp2x\n"), std::string::npos) << r.menu;
  }
}

INSTANTIATE_TEST_SUITE_P(, X11Lost, ::testing::ValuesIn(losses), RowNamed());

// Standard error closed at start, as a launcher may leave it: the X
// connection must not take its place, or the messages would go into it.
// The message is lost; the status, running on and the hand-over stay.
struct ClosedStderrCase {
  const char *name;
  std::vector<std::string> env;
  int status; // for the desktop; the handheld hands over to the menu (42)
};

void PrintTo(const ClosedStderrCase &row, std::ostream *out) {
  *out << row.name;
}

const ClosedStderrCase closedStderrCases[] = {
    {"NoFont", {}, 2},
    {"NoVideoMode", {"FIRSTTEST_HOOK_FAIL=SDL_SetVideoMode"}, 2},
    {"JoystickFailsToOpen", {"FIRSTTEST_HOOK_FAIL=SDL_JoystickOpen"}, 0},
};

class X11ClosedStderr : public HandOverTest,
                        public ::testing::WithParamInterface<
                            std::tuple<Target, ClosedStderrCase>> {
protected:
  void SetUp() override {
    if (std::get<0>(GetParam()) == Target::Handheld) {
      HandOverTest::SetUp();
    }
  }
};

TEST_P(X11ClosedStderr, KeepsTheStatusAndTheHandOver) {
  auto [target, row] = GetParam();
  XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  PipeJoystick joystick;
  Options options{target, "3:quit"};
  options.env = joystick.env();
  options.env.insert(options.env.end(),
                     {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER"});
  options.env.insert(options.env.end(), row.env.begin(), row.env.end());
  options.font =
      std::string(row.name) == "NoFont" ? Font::Missing : Font::Installed;
  options.frames = false;
  options.closedStderr = true;
  options.menu = target == Target::Handheld;
  options.timeoutSeconds = 5;
  Result r = run(options);
  EXPECT_FALSE(r.timedOut) << "it hung";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, target == Target::Handheld ? 42 : row.status)
      << r.summary();
  if (target == Target::Handheld) {
    EXPECT_EQ(r.menu, startedMenu(r.pid())) << r.summary();
  }
  if (row.status == 0) {
    EXPECT_EQ(r.flips(), 5) << "it runs its frames and ends on the quit event";
  }
}

INSTANTIATE_TEST_SUITE_P(
    , X11ClosedStderr,
    ::testing::Combine(bothTargets(), ::testing::ValuesIn(closedStderrCases)),
    TargetAndRowNamed());

} // namespace
