// The exit handler: what each target releases, and the handheld's hand-over
// to the device's menu program, which a stand-in plays inside a private
// mount namespace (the host's /usr is never touched).
#include "hand_over.h"
#include "hook_log.h"
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

using namespace firsttest;
namespace hooklog = firsttest::hooklog;

namespace {

constexpr const char *kMenu = "/usr/gp2x/gp2xmenu";

TEST(Teardown, DesktopReleasesTheFontSdlTtfAndSdl) {
  Result r = run({Target::Desktop, "1:quit"});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.calls({"flip", "TTF_CloseFont", "TTF_Quit", "SDL_Quit"}),
            (std::vector<std::string>{hooklog::flip(1), hooklog::flip(2),
                                      hooklog::flip(3), hooklog::ttfCloseFont(),
                                      hooklog::ttfQuit(), hooklog::sdlQuit()}));
}

TEST(Teardown, HandheldWithoutTheMenuProgramEndsWithItsStatus) {
  if (std::filesystem::exists(kMenu)) {
    GTEST_SKIP() << kMenu << " exists on this machine";
  }
  Result normal = run({Target::Handheld, "1:quit"});
  EXPECT_EQ(normal.status, 0) << normal.summary();
  EXPECT_EQ(
      normal.calls({"TTF_CloseFont", "TTF_Quit", "SDL_Quit"}),
      (std::vector<std::string>{hooklog::ttfCloseFont(), hooklog::ttfQuit()}))
      << "the handheld leaves SDL running for the menu program";

  Result noFont = run({.target = Target::Handheld, .font = Font::Missing});
  EXPECT_EQ(noFont.status, 2) << noFont.summary();
  EXPECT_EQ(noFont.err, "Could not load font");
}

using HandOver = HandOverTest;

TEST_F(HandOver, AfterTheShutdownScreenTheMenuReplacesTheProcess) {
  Result r = runWithMenu({Target::Handheld, "1:quit"});
  EXPECT_EQ(r.status, 42) << "the menu's own status: " << r.summary();
  EXPECT_EQ(r.menu, startedMenu(r.pid()))
      << "same process, in /usr/gp2x, its path as its only argument, the "
         "environment kept";
  EXPECT_FALSE(r.logged(hooklog::sdlQuit()))
      << "SDL is not quit before the hand-over";
  EXPECT_TRUE(r.logged(hooklog::ttfQuit()));
  ASSERT_EQ(r.frames.size(), 3u);
  EXPECT_TRUE(sameFrame(
      r.frames[2], expectedFrame(r.frames[2], 255, 255, 0, shutdownTexts())));
}

struct FailedStart {
  const char *name;
  Options options;
  std::string err;
  bool menuStarts; // or the process ends with SDL's failure, status 1
};

void PrintTo(const FailedStart &row, std::ostream *out) { *out << row.name; }

class HandOverAfterFailure : public HandOver,
                             public ::testing::WithParamInterface<FailedStart> {
};

TEST_P(HandOverAfterFailure, StartsTheMenuOnlyOnceTheHandlerIsRegistered) {
  const FailedStart &failed = GetParam();
  Result r = runWithMenu(failed.options);
  EXPECT_EQ(r.err, failed.err);
  EXPECT_EQ(r.status, failed.menuStarts ? 42 : 1) << r.summary();
  EXPECT_EQ(r.menu, failed.menuStarts ? startedMenu(r.pid()) : "")
      << "the menu starts once the exit handler is registered";
}

const FailedStart failedStarts[] = {
    {"NoFont",
     {.target = Target::Handheld, .font = Font::Missing},
     "Could not load font",
     true},
    {"BrokenFont",
     {.target = Target::Handheld, .font = Font::NotAFont},
     "Could not load font",
     true},
    {"NoVideoMode",
     {.target = Target::Handheld,
      .env = {"FIRSTTEST_HOOK_FAIL=SDL_SetVideoMode"}},
     "Couldn't set 320x240x16 video mode: no 320x240 display here\n",
     true},
    {"SdlCannotStart",
     {.target = Target::Handheld, .env = {"SDL_VIDEODRIVER=no-such-driver"}},
     "Couldn't initialize SDL: " + unknownVideoDriverError() + "\n",
     false},
    {"UnsafelyKernedFont",
     {.target = Target::Handheld, .font = Font::UnsafeKerning},
     "Could not load font",
     true},
    // The message is lost; the menu still starts, with SIGPIPE at its default.
    {"NoFontWithStandardErrorABrokenPipe",
     {.target = Target::Handheld,
      .font = Font::Missing,
      .brokenPipeStderr = true},
     "",
     true},
    // Nothing the program raised is left pending for the menu.
    {"NoFontWithSigpipeBlockedAndStandardErrorABrokenPipe",
     {.target = Target::Handheld,
      .font = Font::Missing,
      .brokenPipeStderr = true,
      .blockedSignals = {SIGPIPE}},
     "",
     true},
    {"SdlCannotStartWithStandardErrorABrokenPipe",
     {.target = Target::Handheld,
      .env = {"SDL_VIDEODRIVER=no-such-driver"},
      .brokenPipeStderr = true},
     "",
     false},
};

INSTANTIATE_TEST_SUITE_P(, HandOverAfterFailure,
                         ::testing::ValuesIn(failedStarts), RowNamed());

// SDL 1.2's parachute ignores SIGALRM when it finds it at its default; the
// menu gets it as the program was started with it.
struct StartingSignals {
  const char *name;
  std::vector<int> ignored;
};

void PrintTo(const StartingSignals &row, std::ostream *out) {
  *out << row.name;
}

class HandOverSignals : public HandOver,
                        public ::testing::WithParamInterface<StartingSignals> {
};

TEST_P(HandOverSignals, AreTheOnesTheProgramWasStartedWith) {
  const StartingSignals &row = GetParam();
  Result r = runWithMenu({.target = Target::Handheld,
                          .events = "1:quit",
                          .ignoredSignals = row.ignored});
  EXPECT_EQ(r.status, 42) << r.summary();
  EXPECT_EQ(r.menu, startedMenu(r.pid(), "(unset)", row.ignored));
}

const StartingSignals startingSignals[] = {
    {"SigalrmAtItsDefault", {}},
    {"SigalrmIgnored", {SIGALRM}},
    {"SigalrmAndSigpipeIgnored", {SIGALRM, SIGPIPE}},
};

INSTANTIATE_TEST_SUITE_P(, HandOverSignals,
                         ::testing::ValuesIn(startingSignals), RowNamed());

// SDL opens the joystick without close-on-exec, and the handheld does not
// quit SDL before the hand-over: the menu must not inherit it.
TEST_F(HandOver, TheMenuGetsNoneOfTheFilesSdlOpened) {
  PipeJoystick joystick;
  Options options{Target::Handheld, "1:quit"};
  options.env = joystick.env();
  Result r = runWithMenu(options);
  EXPECT_EQ(r.status, 42) << r.summary();
  EXPECT_TRUE(r.logged(hooklog::joystickOpen(0, true))) << r.summary();
  EXPECT_EQ(r.menu, startedMenu(r.pid()));
}

// The setting the program adds for sdl12-compat is its own; one the user
// gave is passed on as it was.
TEST_F(HandOver, PassesOnTheUsersOwnJoystickSetting) {
  Result r = runWithMenu(
      {Target::Handheld, "1:quit", {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=0"}});
  EXPECT_EQ(r.status, 42) << r.summary();
  EXPECT_EQ(r.menu, startedMenu(r.pid(), "0"));
}

TEST_F(HandOver, TheDesktopNeverStartsTheMenu) {
  Result r = runWithMenu({Target::Desktop, "1:quit"});
  EXPECT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.menu, "");
  EXPECT_TRUE(r.logged(hooklog::sdlQuit()));
}

} // namespace
