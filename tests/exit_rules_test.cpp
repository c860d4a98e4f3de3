// The exit rules: which events end the frame loop, and that the loop drains
// the queue and finishes its frame before the shutdown screen.
#include "hook_log.h"
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

using namespace firsttest;
namespace hooklog = firsttest::hooklog;

namespace {

// A key event as the hooks script it, from SDL's own key and modifier names.
std::string key(SDLKey sym, int mod, const char *kind = "key") {
  // For example, key(SDLK_c, KMOD_LCTRL) gives "key/99/64", and kind "keyup" turns the same
  // numbers into a release.
  return std::string(kind) + "/" + std::to_string(sym) + "/" +
         std::to_string(mod);
}

struct Rule {
  const char *name;
  std::string event; // pushed before the poll after the second flip
  bool stops;
};

void PrintTo(const Rule &row, std::ostream *out) { *out << row.name; }

// The rows that must not stop are near misses of those that must: C without Ctrl, Ctrl without C,
// Ctrl with another letter, the release instead of the press, and other joystick buttons.
const Rule rules[] = {
    {"LeftCtrlC", key(SDLK_c, KMOD_LCTRL), true},
    {"RightCtrlC", key(SDLK_c, KMOD_RCTRL), true},
    {"CtrlShiftC", key(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT), true},
    {"CtrlAltC", key(SDLK_c, KMOD_LCTRL | KMOD_LALT), true},
    {"CAlone", key(SDLK_c, KMOD_NONE), false},
    {"ShiftC", key(SDLK_c, KMOD_LSHIFT), false},
    {"AltC", key(SDLK_c, KMOD_LALT), false},
    {"CtrlAlone", key(SDLK_LCTRL, KMOD_LCTRL), false},
    {"CtrlD", key(SDLK_d, KMOD_LCTRL), false},
    {"CtrlCReleased", key(SDLK_c, KMOD_LCTRL, "keyup"), false},
    {"StartPressed", "jdown/8", true},
    {"StartReleased", "jup/8", false},
    {"SelectPressed", "jdown/9", false},
    {"Button0Pressed", "jdown/0", false},
    {"Button18Pressed", "jdown/18", false},
    {"Axis", "axis/0/-32768", false},
    {"Hat", "hat/1", false},
    {"Ball", "ball", false},
    {"MouseMotion", "motion", false},
    {"MouseButton", "mdown/1", false},
    {"Focus", "active", false},
    {"Quit", "quit", true},
};

class ExitRule : public ::testing::TestWithParam<std::tuple<Target, Rule>> {};

TEST_P(ExitRule, StopsOnlyOnItsEvents) {
  auto [target, rule] = GetParam();
  // An ignored event leaves the program running until the quit at frame 6.
  Options options{target, "2:" + rule.event + ";6:quit"};
  // This test reads nothing but the log, so no frames are saved; flips() counts log lines and
  // works without them.
  options.frames = false;
  Result r = run(options);
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  // At least two polls are expected at frame 2: the scripted event and the empty answer that ends
  // the drain. Without this check a row with stops false would pass even if its event never
  // arrived. The flips then tell the cases apart: frames 0 to 2 and the shutdown screen make 4,
  // frames 0 to 6 and the shutdown screen make 8.
  std::vector<std::string> polled = r.calls({hooklog::pollPrefix(2)});
  ASSERT_GE(polled.size(), 2u) << "the event reached the program";
  // Stopped at frame 2: one more red frame, then the shutdown screen.
  EXPECT_EQ(r.flips(), rule.stops ? 4 : 8)
      << (rule.stops ? "it should have stopped" : "it should have run on");
}

INSTANTIATE_TEST_SUITE_P(, ExitRule,
                         ::testing::Combine(bothTargets(),
                                            ::testing::ValuesIn(rules)),
                         TargetAndRowNamed());

class ExitRequest : public ::testing::TestWithParam<Target> {};

TEST_P(ExitRequest, DrainsTheQueueFinishesTheFrameThenShutsDown) {
  Target target = GetParam();
  // The quit stands second of five events, so a loop that left at once would leave the last three
  // unread.
  Result r = run({target, "2:motion,quit,jdown/9," + key(SDLK_c, KMOD_NONE) +
                              ",axis/1/5"});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(
      r.calls({hooklog::pollPrefix(2), hooklog::pollPrefix(3)}),
      (std::vector<std::string>{
          hooklog::poll(2, SDL_MOUSEMOTION), hooklog::poll(2, SDL_QUIT),
          hooklog::poll(2, SDL_JOYBUTTONDOWN, 9), hooklog::poll(2, SDL_KEYDOWN),
          hooklog::poll(2, SDL_JOYAXISMOTION), hooklog::pollNone(2)}))
      << "every queued event is read in the frame of the request, and the "
         "loop polls no more after it";
  // Frames 0, 1 and 2 are red, the last of them drawn after the quit was read; index 3 is the
  // shutdown screen.
  ASSERT_EQ(r.frames.size(), 4u) << r.summary();
  Frame red = expectedFrame(r.frames[0], 255, 0, 0, frameTexts(target));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(sameFrame(r.frames[i], red));
  }
  EXPECT_TRUE(sameFrame(
      r.frames[3], expectedFrame(r.frames[3], 255, 255, 0, shutdownTexts())));
}

// Five events come at frame 2, each a request to stop. Handling them one by one would show as
// extra flips or a second TTF_Quit line.
TEST_P(ExitRequest, SeveralRequestsInOneFrameActAsOne) {
  Result r = run({GetParam(), "2:quit," + key(SDLK_c, KMOD_LCTRL) +
                                  ",jdown/8,quit," + key(SDLK_c, KMOD_RCTRL)});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.flips(), 4);
  EXPECT_EQ(r.calls({hooklog::ttfQuit()}).size(), 1u) << "one shutdown";
}

// Even a quit read before anything was shown lets its frame finish.
TEST_P(ExitRequest, StopsOnTheVeryFirstFrame) {
  Result r = run({GetParam(), "0:quit"});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.flips(), 2) << "one red frame, then the shutdown screen";
}

INSTANTIATE_TEST_SUITE_P(, ExitRequest, bothTargets(), TargetNamed());

} // namespace
