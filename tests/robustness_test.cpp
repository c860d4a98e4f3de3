// What users may reasonably throw at the program: a broken font, arguments
// it does not read, an odd or deleted working directory, other locales, a
// closed standard error or one nobody reads. It ends with the status it
// promises and never crashes or hangs.
#include "hook_log.h"
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace firsttest;
namespace hooklog = firsttest::hooklog;

namespace {

struct Case {
  const char *name;
  Options options;
  std::string err;
  int status;
  int flips;
};

void PrintTo(const Case &row, std::ostream *out) { *out << row.name; }

const Case cases[] = {
    {"EmptyFont", {.font = Font::Empty}, "Could not load font", 2, 0},
    {"TruncatedFont", {.font = Font::Truncated}, "Could not load font", 2, 0},
    {"TextFileAsFont", {.font = Font::NotAFont}, "Could not load font", 2, 0},
    {"DirectoryAsFont", {.font = Font::Directory}, "Could not load font", 2, 0},
    {"DevNullAsFont", {.font = Font::DevNull}, "Could not load font", 2, 0},
    // A font SDL_ttf opens, but whose texts it would draw outside its buffer,
    // and each of its two changes alone, which SDL_ttf draws safely.
    {"UnsafelyKernedFont",
     {.font = Font::UnsafeKerning},
     "Could not load font",
     2,
     0},
    {"BackwardKerningFont",
     {.events = "1:quit", .font = Font::BackwardKerning},
     "",
     0,
     3},
    {"LowAscenderFont",
     {.events = "1:quit", .font = Font::LowAscender},
     "",
     0,
     3},
    {"ArgumentsAreIgnored",
     {.events = "1:quit",
      .args = {"--help", "-f", "data/arial.ttf", "\xff\xfe", ""}},
     "",
     0,
     3},
    {"UnusualWorkingDirectory",
     {.events = "1:quit", .cwd = "with spaces/ünïcödé/-x 'quoted' $HOME"},
     "",
     0,
     3},
    {"DeletedWorkingDirectory",
     {.font = Font::Missing, .cwd = "gone", .deletedCwd = true},
     "Could not load font",
     2,
     0},
    // No HOME, and a locale whose case rules are unusual: the program calls
    // no setlocale, so whether or not the locale is installed, nothing of it
    // may reach the program's texts or its file name.
    {"UnusualEnvironment",
     {.events = "1:quit",
      .env = {"HOME", "LANG=tr_TR.UTF-8", "LC_ALL=tr_TR.UTF-8"}},
     "",
     0,
     3},
    {"ClosedStandardErrorOnAFailure",
     {.font = Font::Missing, .closedStderr = true},
     "",
     2,
     0},
    {"ClosedStandardErrorOnANormalEnd",
     {.events = "1:quit", .closedStderr = true},
     "",
     0,
     3},
    // A pipe whose reader has gone: each message is lost, nothing else.
    {"BrokenPipeStandardErrorWithoutAFont",
     {.font = Font::Missing, .brokenPipeStderr = true},
     "",
     2,
     0},
    {"BrokenPipeStandardErrorWithoutAVideoMode",
     {.env = {"FIRSTTEST_HOOK_FAIL=SDL_SetVideoMode"},
      .brokenPipeStderr = true},
     "",
     2,
     0},
    {"BrokenPipeStandardErrorWhenSdlCannotStart",
     {.env = {"SDL_VIDEODRIVER=no-such-driver"}, .brokenPipeStderr = true},
     "",
     1,
     0},
    {"BrokenPipeStandardErrorOnANormalEnd",
     {.events = "1:quit", .brokenPipeStderr = true},
     "",
     0,
     3},
};

class Robustness : public ::testing::TestWithParam<std::tuple<Target, Case>> {};

TEST_P(Robustness, EndsCleanlyWithItsStatus) {
  auto [target, row] = GetParam();
  Options options = row.options;
  options.target = target;
  if (options.events.empty()) {
    options.events = "0:quit"; // in case it wrongly reaches the frame loop
  }
  Result r = run(options);
  EXPECT_FALSE(r.timedOut) << "it hung";
  EXPECT_EQ(r.err, row.err);
  EXPECT_EQ(r.status, row.status) << r.summary();
  EXPECT_EQ(r.flips(), row.flips);
}

INSTANTIATE_TEST_SUITE_P(, Robustness,
                         ::testing::Combine(bothTargets(),
                                            ::testing::ValuesIn(cases)),
                         TargetAndRowNamed());

// Fonts SDL_ttf opens: those with which it would draw a glyph of one of the
// program's texts before the text's buffer, or could not make a text at
// all, count as not loaded; any other is drawn. The desktop's texts have an
// apostrophe, the handheld's none. The rows take every path of the check,
// and the hooks end a program that renders a glyph alone (SDL_ttf 2.0.9's
// TTF_RenderGlyph_Shaded is unsafe): so they also show that it never does.
struct FontCase {
  const char *name;
  Font font;
  bool refusedByTheDesktop;
  bool refusedByTheHandheld;
};

void PrintTo(const FontCase &row, std::ostream *out) { *out << row.name; }

const FontCase fontCases[] = {
    {"ZeroAdvancesAndNoApostrophe", Font::ZeroAdvancesNoApostrophe, true,
     false},
    {"ZeroAdvancesOnly", Font::ZeroAdvances, false, false},
    {"NoApostropheOnly", Font::NoApostrophe, false, false},
    {"OnePairKernedBackTensOfPixels", Font::SmallBackwardKerning, true, true},
    {"ThatPairWithTheShippedAscender", Font::SmallBackwardKerningOnly, false,
     false},
    // Every text is checked: "ss" is only in the second.
    {"APairOfTheSecondTextKernedBack", Font::SecondTextKernedBack, true, true},
    {"OrdinaryKerningWithALowAscender", Font::OrdinaryKerningLowAscender, false,
     false},
    {"ForwardKerningWithALowAscender", Font::ForwardKerningLowAscender, false,
     false},
    {"NegativeLineHeight", Font::NegativeLineHeight, true, true},
    {"NoLineHeight", Font::NoLineHeight, true, true},
    {"TextsOfNoWidth", Font::BlankTexts, true, true},
    // Counts that promise more than the tables hold: read as far as they
    // make sense, quickly, and drawn.
    {"KernCountsPastTheTable", Font::KernCountsPastTheTable, false, false},
    {"ManyTinyKernSubtables", Font::ManyTinyKernSubtables, false, false},
    {"ZeroLengthKernSubtable", Font::ZeroLengthKernSubtable, false, false},
    {"CmapCountPastTheTable", Font::CmapCountPastTheTable, false, false},
    {"CollectionWithAFontOutsideTheFile",
     Font::CollectionWithAFontOutsideTheFile, false, false},
    {"CrossStreamUnsafeKerning", Font::CrossStreamUnsafeKerning, true, true},
    // FreeType unpacks a WOFF file, and the check sees what it unpacked.
    {"WoffUnsafeKerning", Font::WoffUnsafeKerning, true, true},
    {"WoffInstalled", Font::WoffInstalled, false, false},
    {"WoffWithoutHorizontalHeader", Font::WoffWithoutHorizontalHeader, true,
     true},
    // The edges of the placement: a text's first glyph may start left of
    // its origin; a glyph landing left must not reach the buffer's top row.
    {"FirstGlyphsLeftOfTheirOrigin", Font::FirstGlyphsLeftOfTheirOrigin, false,
     false},
    {"KernedBackToTheTopRow", Font::SmallBackwardKerningToTheTopRow, true,
     true},
    {"KernedBackBelowTheTopRow", Font::SmallBackwardKerningBelowTheTopRow,
     false, false},
    {"KernedBackWhollyAboveTheBuffer", Font::SmallBackwardKerningAboveTheBuffer,
     false, false},
    // Glyphs and texts far larger than the screen, which SDL_ttf would take
    // hundreds of megabytes for.
    {"HugeGlyphs", Font::HugeGlyphs, true, true},
    {"OneHugeGlyphInSmallTexts", Font::OneHugeGlyph, true, true},
    // A glyph FreeType cannot render: SDL_ttf makes no text with it.
    {"AGlyphFreeTypeCannotRender", Font::UnrenderableGlyph, true, true},
    // SDL_ttf 2.0 puts every bitmap glyph's first row on the buffer's top
    // row, whatever its box: bitmap fonts are refused.
    {"BitmapFont", Font::Bitmap, true, true},
    // A TrueType font whose glyphs FreeType takes from a 1-bit strike at 12
    // points: SDL_ttf 2.0.11, the one these runs have, draws it.
    {"EmbeddedBitmapsAtTheProgramsSize", Font::EmbeddedBitmaps, false, false},
};

class FontGuard
    : public ::testing::TestWithParam<std::tuple<Target, FontCase>> {};

TEST_P(FontGuard, RefusesOnlyWhatSdlTtfCannotDrawSafely) {
  auto [target, row] = GetParam();
  const bool refused = target == Target::Desktop ? row.refusedByTheDesktop
                                                 : row.refusedByTheHandheld;
  Result r = run({.target = target, .events = "1:quit", .font = row.font});
  EXPECT_FALSE(r.timedOut) << "it hung";
  EXPECT_EQ(r.err, refused ? "Could not load font" : "");
  EXPECT_EQ(r.status, refused ? 2 : 0) << r.summary();
  EXPECT_EQ(r.flips(), refused ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(, FontGuard,
                         ::testing::Combine(bothTargets(),
                                            ::testing::ValuesIn(fontCases)),
                         TargetAndRowNamed());

// No display and no driver chosen, as when the desktop program is started
// from a text console: classic SDL 1.2 draws in the terminal with libcaca,
// whose terminal library (ncurses) takes SIGINT and SIGTERM itself and ends
// the program at once with status 1, past SDL and the exit handler;
// sdl12-compat ends as on any driver. The README says so.
class NoDisplay : public ::testing::TestWithParam<int> {};

TEST_P(NoDisplay, EndsOnASignalAsTheReadmeSays) {
  Process process({.env = {"SDL_VIDEODRIVER", "TERM=xterm"}, .frames = false});
  ASSERT_TRUE(process.waitForFlips(2)) << process.finish().summary();
  kill(process.pid(), GetParam());
  Result r = process.finish();
  if (onSdl12Compat()) {
    EXPECT_EQ(r.status, 0) << r.summary();
    EXPECT_TRUE(r.logged(hooklog::ttfQuit())) << r.summary();
  } else {
    EXPECT_EQ(r.status, 1) << r.summary();
    EXPECT_FALSE(r.logged(hooklog::ttfQuit()))
        << "the exit handler ran: " << r.summary();
  }
}

INSTANTIATE_TEST_SUITE_P(, NoDisplay, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) {
                           return info.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

// The SDL_ttf releases the GP2X's toolchains ship, told to the program by
// the hooks, since none of them can be had here: 2.0.7 (Open2x's older
// libraries) reads 1-, 2- and 4-bit embedded bitmaps as 8-bit ones, 2.0.9
// (the release Open2x's library makefile selects, with FreeType 2.3.5)
// writes past the surface it renders a 1-bit glyph into, and 2.0.10 draws
// them as 2.0.11 does. Outline glyphs are drawn by all of them. Told of a
// release before 2.0.10, the hooks end the program when it renders a text
// from embedded bitmaps: so a refused font is refused before the check has
// SDL_ttf make any of its texts.
struct ReleaseCase {
  const char *name;
  const char *release;
  Font font;
  bool refused;
};

void PrintTo(const ReleaseCase &row, std::ostream *out) { *out << row.name; }

const ReleaseCase releaseCases[] = {
    {"EmbeddedBitmapsOn2_0_7", "2.0.7", Font::EmbeddedBitmaps, true},
    {"EmbeddedBitmapsOn2_0_9", "2.0.9", Font::EmbeddedBitmaps, true},
    {"EmbeddedBitmapsOn2_0_10", "2.0.10", Font::EmbeddedBitmaps, false},
    {"ShippedFontOn2_0_7", "2.0.7", Font::Installed, false},
    // SDL_ttf's placement, the check's other half, holds on every release.
    {"UnsafeKerningOn2_0_10", "2.0.10", Font::UnsafeKerning, true},
};

class SdlTtfRelease
    : public ::testing::TestWithParam<std::tuple<Target, ReleaseCase>> {};

TEST_P(SdlTtfRelease, DrawsWhatThatReleaseDrawsSafely) {
  auto [target, row] = GetParam();
  Result r =
      run({.target = target,
           .events = "1:quit",
           .env = {std::string("FIRSTTEST_HOOK_TTF_VERSION=") + row.release},
           .font = row.font});
  EXPECT_EQ(r.err, row.refused ? "Could not load font" : "");
  EXPECT_EQ(r.status, row.refused ? 2 : 0) << r.summary();
  EXPECT_EQ(r.flips(), row.refused ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(, SdlTtfRelease,
                         ::testing::Combine(bothTargets(),
                                            ::testing::ValuesIn(releaseCases)),
                         TargetAndRowNamed());

} // namespace
