// The exit rules: which events end the frame loop, and that the loop drains
// the queue and finishes its frame before the shutdown screen.
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

using namespace firsttest;

namespace {

// Keys and modifiers as SDL 1.2 numbers them.
#define SDLK_C "99"
#define SDLK_D "100"
#define SDLK_LCTRL "306"
#define LCTRL "0x40"
#define RCTRL "0x80"
#define LSHIFT "0x1"
#define LALT "0x100"

struct Rule {
  const char *name;
  const char *event; // pushed before the poll after the second flip
  bool stops;
};

void PrintTo(const Rule &row, std::ostream *out) { *out << row.name; }

const Rule rules[] = {
    {"LeftCtrlC", "key/" SDLK_C "/" LCTRL, true},
    {"RightCtrlC", "key/" SDLK_C "/" RCTRL, true},
    {"CtrlShiftC", "key/" SDLK_C "/0x41", true},
    {"CtrlAltC", "key/" SDLK_C "/0x140", true},
    {"CAlone", "key/" SDLK_C "/0", false},
    {"ShiftC", "key/" SDLK_C "/" LSHIFT, false},
    {"AltC", "key/" SDLK_C "/" LALT, false},
    {"CtrlAlone", "key/" SDLK_LCTRL "/" LCTRL, false},
    {"CtrlD", "key/" SDLK_D "/" LCTRL, false},
    {"CtrlCReleased", "keyup/" SDLK_C "/" LCTRL, false},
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
  Options options{target, std::string("2:") + rule.event + ";6:quit"};
  options.frames = false;
  Result r = run(options);
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  std::vector<std::string> polled = r.calls({"poll 2 "});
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
  Result r = run({target, "2:motion,quit,jdown/9,key/" SDLK_C "/0,axis/1/5"});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(
      r.calls({"poll 2 ", "poll 3 "}),
      (std::vector<std::string>{"poll 2 4", "poll 2 12", "poll 2 10 button=9",
                                "poll 2 2", "poll 2 7", "poll 2 none"}))
      << "every queued event is read in the frame of the request, and the "
         "loop polls no more after it";
  ASSERT_EQ(r.frames.size(), 4u) << r.summary();
  Frame red = expectedFrame(r.frames[0], 255, 0, 0, frameTexts(target));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(sameFrame(r.frames[i], red));
  }
  EXPECT_TRUE(sameFrame(
      r.frames[3], expectedFrame(r.frames[3], 255, 255, 0, shutdownTexts())));
}

TEST_P(ExitRequest, SeveralRequestsInOneFrameActAsOne) {
  Result r = run({GetParam(), "2:quit,key/" SDLK_C "/" LCTRL
                              ",jdown/8,quit,key/" SDLK_C "/" RCTRL});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.flips(), 4);
  EXPECT_EQ(r.calls({"TTF_Quit"}).size(), 1u) << "one shutdown";
}

TEST_P(ExitRequest, StopsOnTheVeryFirstFrame) {
  Result r = run({GetParam(), "0:quit"});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.flips(), 2) << "one red frame, then the shutdown screen";
}

INSTANTIATE_TEST_SUITE_P(, ExitRequest, bothTargets(), TargetNamed());

} // namespace
