// What the display shows: the red frame with the target's texts, the
// desktop's drop shadow, the yellow shutdown screen, and text that does not
// fit the display.
#include "hook_log.h"
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

using namespace firsttest;
namespace hooklog = firsttest::hooklog;

namespace {

class Frames : public ::testing::TestWithParam<Target> {};

TEST_P(Frames, RedFramesWithTheTextsThenTheShutdownScreen) {
  Target target = GetParam();
  Result r = run({target, "3:quit"});
  ASSERT_EQ(r.status, 0) << r.summary();
  ASSERT_TRUE(r.logged(hooklog::screen(16, 0xf800, 0x07e0, 0x001f)) ||
              r.logged(hooklog::screen(16, 0x7c00, 0x03e0, 0x001f)))
      << "the display is 16 bits per pixel";
  ASSERT_EQ(r.frames.size(), 5u) << r.summary();

  const Frame &first = r.frames[0];
  ASSERT_EQ(first.width(), 320);
  ASSERT_EQ(first.height(), 240);
  Frame red = expectedFrame(first, 255, 0, 0, frameTexts(target));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(sameFrame(r.frames[i], red));
  }
  EXPECT_TRUE(sameFrame(
      r.frames[4], expectedFrame(r.frames[4], 255, 255, 0, shutdownTexts())));
}

// Spot checks a user would make by eye, so that a fault in the reference
// frames above cannot hide one in the program.
TEST_P(Frames, TextSitsAtItsPlaceInItsColours) {
  Target target = GetParam();
  Result r = run({target, "0:quit"});
  ASSERT_EQ(r.frames.size(), 2u) << r.summary();
  const Frame &frame = r.frames[0];
  auto count = [&](int x0, int y0, int x1, int y1, Uint8 grey) {
    return countPixels(frame, x0, y0, x1, y1, grey, grey, grey);
  };
  // Nothing but red above, left of and below the two lines.
  for (auto [x, y] : {std::pair{0, 0},
                      {319, 0},
                      {5, 20},
                      {319, 239},
                      {0, 239},
                      {200, 100},
                      {150, 60}}) {
    EXPECT_EQ(frame.rgb(x, y), frame.rgb(300, 230))
        << "pixel (" << x << ", " << y << ") is not background";
  }
  EXPECT_EQ(frame.pixel(300, 230), frame.map(255, 0, 0)) << "red background";
  // The first line lies within 9..30 vertically, the second within 29..50.
  EXPECT_EQ(count(0, 0, 320, 8, 0) + count(0, 0, 320, 8, 255), 0);
  // On the desktop the black copy shows only as the white text's shadow.
  int black = target == Target::Handheld ? 20 : 5;
  EXPECT_GT(count(10, 10, 200, 28, 0), black) << "black on the first line";
  EXPECT_GT(count(10, 30, 200, 48, 0), black) << "black on the second line";
  int white = count(0, 0, 320, 240, 255);
  if (target == Target::Handheld) {
    EXPECT_EQ(white, 0) << "the handheld draws in black only";
  } else {
    EXPECT_GT(count(9, 9, 200, 27, 255), 20) << "white first line";
    EXPECT_GT(count(9, 29, 200, 47, 255), 20) << "white second line";
    // The shadow: the black copy lies one pixel down and right, so the pixel
    // down-right of a white one is never the red background.
    int shadowed = 0, strokes = 0;
    for (int y = 9; y < 50; ++y) {
      for (int x = 9; x < 200; ++x) {
        if (frame.pixel(x, y) == frame.map(255, 255, 255) &&
            frame.pixel(x + 1, y + 1) != frame.map(255, 255, 255)) {
          ++strokes;
          shadowed += frame.pixel(x + 1, y + 1) != frame.map(255, 0, 0);
        }
      }
    }
    EXPECT_EQ(shadowed, strokes)
        << "every white pixel has its dark shadow one pixel down and right";
  }
}

// The texts replaced by another one (FIRSTTEST_HOOK_TEXT): the frame the
// program shows against the one it should.
Result runWithText(Target target, const std::string &text,
                   std::vector<Text> &texts) {
  Options options{target, "1:quit"};
  options.env = {"FIRSTTEST_HOOK_TEXT=" + text};
  Result r = run(options);
  texts = frameTexts(target);
  for (Text &line : texts) {
    line.text = text;
  }
  return r;
}

class TextEdges : public ::testing::TestWithParam<Target> {};

// SDL_ttf makes no text of an empty one: a font it cannot make the texts
// with counts as none.
TEST_P(TextEdges, ATextSdlTtfCannotMakeCountsAsNoFont) {
  std::vector<Text> texts;
  Result r = runWithText(GetParam(), "", texts);
  EXPECT_EQ(r.err, "Could not load font");
  EXPECT_EQ(r.status, 2) << r.summary();
  EXPECT_EQ(r.frames.size(), 0u) << r.summary();
}

TEST_P(TextEdges, ATextWiderThanTheDisplayIsClippedAtItsEdge) {
  std::vector<Text> texts;
  Result r = runWithText(GetParam(), std::string(46, 'W'), texts);
  ASSERT_EQ(r.status, 0) << r.summary();
  ASSERT_EQ(r.frames.size(), 3u) << r.summary();
  EXPECT_TRUE(
      sameFrame(r.frames[0], expectedFrame(r.frames[0], 255, 0, 0, texts)));
  bool reachesEdge = false;
  for (int y = 10; y < 28; ++y) {
    reachesEdge |= r.frames[0].pixel(319, y) != r.frames[0].map(255, 0, 0);
  }
  EXPECT_TRUE(reachesEdge) << "the text runs on to the right edge";
  EXPECT_EQ(r.frames[0].rgb(2, 15), r.frames[0].rgb(300, 200))
      << "and does not wrap round to the left";
}

INSTANTIATE_TEST_SUITE_P(, Frames, bothTargets(), TargetNamed());

INSTANTIATE_TEST_SUITE_P(, TextEdges, bothTargets(), TargetNamed());

} // namespace
