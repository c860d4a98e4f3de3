// Start-up: the fixed order of the calls, each failure's message and status,
// and the joystick present, absent or failing to open.
#include "hook_log.h"
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace firsttest;
namespace hooklog = firsttest::hooklog;

namespace {

// Runs the real program once per target and judges it from outside: its standard error, its exit
// status and the calls the hooks logged. The parameter is the target alone; the suites below that
// also vary the failure or the message pair the target with a table row.
class Startup : public ::testing::TestWithParam<Target> {};

TEST_P(Startup, BringsUpEverythingInOrder) {
  Result r = run({GetParam(), "1:quit"});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.calls({"SDL_Init", "SDL_ShowCursor", "SDL_SetVideoMode",
               "SDL_NumJoysticks", "SDL_JoystickOpen", "TTF_"}),
      (std::vector<std::string>{
          hooklog::sdlInit(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK,
                           0, r.pid()),
          // The cursor is hidden after the video mode is set: before it,
          // SDL 1.2.11's SDL_SetVideoMode calls the GP2X framebuffer
          // driver's cursor function, which it does not have.
          hooklog::setVideoMode(320, 240, 16, 0), hooklog::showCursor(0),
          hooklog::numJoysticks(0), hooklog::ttfInit(),
          hooklog::ttfOpenFont("./data/arial.ttf", 12, true),
          hooklog::ttfCloseFont(), hooklog::ttfQuit()}))
      << "no joystick is attached, so none is opened";
}

// One way for start-up to fail, and what must be seen of it from outside.
struct Failure {
  const char *name;
  Options options;
  std::string err;
  int status;
  bool handlerRuns; // the exit handler releases SDL_ttf
};

void PrintTo(const Failure &row, std::ostream *out) { *out << row.name; }

class StartupFailure
    : public ::testing::TestWithParam<std::tuple<Target, Failure>> {};

TEST_P(StartupFailure, WritesItsMessageAndEndsWithItsStatus) {
  auto [target, failure] = GetParam();
  Options options = failure.options;
  options.target = target;
  options.events = "0:quit"; // in case it wrongly goes on to the frame loop
  Result r = run(options);
  EXPECT_EQ(r.err, failure.err);
  EXPECT_EQ(r.status, failure.status) << r.summary();
  EXPECT_EQ(r.flips(), 0) << "no frame is shown after a start-up failure";
  // Checked both ways: where the handler must not run, a logged TTF_Quit fails the test too.
  EXPECT_EQ(r.logged(hooklog::ttfQuit()), failure.handlerRuns) << r.summary();
  if (target == Target::Desktop) {
    EXPECT_EQ(r.logged(hooklog::sdlQuit()), failure.handlerRuns);
  }
}

// The status tells the stages apart: 1 when SDL itself does not start, before the exit handler has
// anything to release, and 2 for a failure after that. The end of the video mode message is the
// error text the failing hook sets, so the row also shows that the program passes SDL's own error
// on.
const Failure failures[] = {
    {"SdlCannotStart",
     {.env = {"SDL_VIDEODRIVER=no-such-driver"}},
     "Couldn't initialize SDL: " + unknownVideoDriverError() + "\n",
     1,
     false},
    {"NoVideoMode",
     {.env = {"FIRSTTEST_HOOK_FAIL=SDL_SetVideoMode"}},
     "Couldn't set 320x240x16 video mode: no 320x240 display here\n",
     2,
     true},
    {"NoFontFile", {.font = Font::Missing}, "Could not load font", 2, true},
};

INSTANTIATE_TEST_SUITE_P(, StartupFailure,
                         ::testing::Combine(bothTargets(),
                                            ::testing::ValuesIn(failures)),
                         TargetAndRowNamed());

// Classic SDL 1.2 starts without sound when its audio driver cannot start:
// its SDL_Init does not report that. sdl12-compat does, and the program then
// ends as for any SDL that cannot start.
TEST_P(Startup, AudioThatCannotStart) {
  Options options{GetParam(), "1:quit"};
  options.env = {"SDL_AUDIODRIVER=no-such-audio"};
  Result r = run(options);
  // The same setting has two right outcomes: an early end with status 1, or a silent but otherwise
  // normal run of 3 frames.
  if (onSdl12Compat()) {
    EXPECT_EQ(r.err, "Couldn't initialize SDL: Audio target 'no-such-audio' "
                     "not available\n");
    EXPECT_EQ(r.status, 1) << r.summary();
    EXPECT_EQ(r.flips(), 0);
  } else {
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0) << r.summary();
    EXPECT_EQ(r.flips(), 3);
  }
}

// CTest runs this suite once per SDL 1.2 implementation; make sure each run
// is on the one it is meant for (FIRSTTEST_EXPECT_SDL: classic or
// sdl12-compat, from CTest).
TEST_P(Startup, RunsOnTheSdlItIsMeantFor) {
  const char *expected = getenv("FIRSTTEST_EXPECT_SDL");
  ASSERT_NE(expected, nullptr) << "FIRSTTEST_EXPECT_SDL did not arrive";
  ASSERT_TRUE(std::string(expected) == "classic" ||
              std::string(expected) == "sdl12-compat")
      << expected;
  // The run serves only to log the version of the SDL that the program really loaded.
  Result r = run({GetParam(), "0:quit"});
  bool compat = std::string(expected) == "sdl12-compat";
  std::string version = r.sdlVersion();
  int major = 0, minor = 0, patch = 0;
  // All three numbers must be read, or the checks below would judge the zeros they start from.
  ASSERT_EQ(sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &patch), 3)
      << r.summary();
  // Both implementations call themselves 1.2, that is 1 * 100 + 2 = 102. The patch level tells
  // them apart: sdl12-compat counts from 50, classic is exactly 1.2.15.
  EXPECT_EQ(major * 100 + minor, 102) << version;
  if (compat) {
    EXPECT_GE(patch, 50) << version;
  } else {
    EXPECT_EQ(version, "1.2.15");
  }
}

TEST_P(Startup, OpensAnAttachedJoystickAndStopsOnItsStartButton) {
  PipeJoystick joystick;
  Options options{GetParam()};
  options.env = joystick.env();
  options.frames = false;
  // Process rather than run(), since the buttons have to be worked between the program's start and
  // its end. No quit event is scripted: only the Start button can end this run normally.
  Process process(options);
  joystick.button(9, true); // Select: ignored
  joystick.button(9, false);
  joystick.button(8, true);
  Result r = process.finish();
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.logged(hooklog::numJoysticks(1)));
  EXPECT_TRUE(r.logged(hooklog::joystickOpen(0, true)));
  std::vector<std::string> presses = r.calls({"poll"});
  // Asked before filtering, so that a log without any polled event is told apart from one without
  // button events.
  ASSERT_FALSE(presses.empty());
  std::erase_if(presses, [](const std::string &line) {
    return line.find("button=") == std::string::npos;
  });
  // Three changes were sent: 9 down, 9 up, 8 down. This must be an ASSERT, as presses[2] is read
  // next.
  ASSERT_EQ(presses.size(), 3u) << "each button change arrives once";
  std::string start = hooklog::polled(SDL_JOYBUTTONDOWN, 8);
  // Only the end of the line is compared, since the log may put more in front of the event.
  EXPECT_EQ(presses[2].substr(presses[2].size() - start.size()), start)
      << "the last one is Start pressed: " << presses[2];
}

struct JoystickMessage {
  const char *name;
  std::vector<std::string> env; // how the open fails
  bool brokenPipeStderr;        // standard error a pipe whose reader has gone
  std::string err;
};

void PrintTo(const JoystickMessage &row, std::ostream *out) {
  *out << row.name;
}

const std::vector<std::string> kUnplugged = {
    "FIRSTTEST_HOOK_FAIL=SDL_JoystickOpen"};

const JoystickMessage joystickMessages[] = {
    {"Written", kUnplugged, false,
     "Couldn't open joystick 0: joystick 0 is unplugged\n"},
    {"LostOnABrokenPipe", kUnplugged, true, ""},
    // The GP2X's joystick driver fails without a reason of its own, after an
    // SDL_Init that left one behind (SDL 1.2.9's "No available audio
    // device"): the message gives none, not the stale one.
    {"WithoutAReasonOfItsOwn",
     {"FIRSTTEST_HOOK_FAIL=SDL_JoystickOpen-silently",
      "FIRSTTEST_HOOK_STALE_ERROR=No available audio device"},
     false,
     "Couldn't open joystick 0: \n"},
    {"ItsOwnReasonAfterAStaleOne",
     {"FIRSTTEST_HOOK_FAIL=SDL_JoystickOpen",
      "FIRSTTEST_HOOK_STALE_ERROR=No available audio device"},
     false,
     "Couldn't open joystick 0: joystick 0 is unplugged\n"},
};

class JoystickFailure
    : public ::testing::TestWithParam<std::tuple<Target, JoystickMessage>> {};

TEST_P(JoystickFailure, IsReportedAndTheProgramRunsOn) {
  auto [target, message] = GetParam();
  PipeJoystick joystick;
  Options options{target, "3:quit"};
  options.env = joystick.env();
  options.env.insert(options.env.end(), message.env.begin(), message.env.end());
  options.brokenPipeStderr = message.brokenPipeStderr;
  Result r = run(options);
  EXPECT_EQ(r.err, message.err);
  EXPECT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.flips(), 5) << "it runs its frames and ends on the quit event";
}

INSTANTIATE_TEST_SUITE_P(
    , JoystickFailure,
    ::testing::Combine(bothTargets(), ::testing::ValuesIn(joystickMessages)),
    TargetAndRowNamed());

// One instantiation serves all the Startup tests, the ones with their own settings included.
INSTANTIATE_TEST_SUITE_P(, Startup, bothTargets(), TargetNamed());

// The harness's own promise: a run's folder goes with it, unless
// FIRSTTEST_KEEP_RUNS asks to keep it for debugging.
TEST(RunFolders, GoWithTheirRun) {
  std::string dir;
  {
    // The inner block bounds the Process's life: the folder must still be there after finish(), so
    // that its files can be read, and be gone once the block ends.
    Process process({Target::Desktop, "0:quit"});
    dir = process.dir();
    process.finish();
    ASSERT_TRUE(std::filesystem::exists(dir));
  }
  EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
  // The Result is still alive while exists() looks, so holding a Result does not keep the folder.
  EXPECT_FALSE(std::filesystem::exists(run({Target::Handheld, "0:quit"}).dir));

  setenv("FIRSTTEST_KEEP_RUNS", "1", 1);
  Result kept = run({Target::Handheld, "0:quit"});
  // Unset at once, so that later runs in this test process clean up again. The kept folder is then
  // this test's to remove.
  unsetenv("FIRSTTEST_KEEP_RUNS");
  EXPECT_TRUE(std::filesystem::exists(kept.dir));
  std::filesystem::remove_all(kept.dir);
}

} // namespace
