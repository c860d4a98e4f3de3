// Runs the built programs as a user would, with the preloaded hooks, and
// hands back what came out: exit status, standard error, the hooks' log and
// the flipped frames.
#pragma once

#include "sdl_flavour.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace firsttest {

enum class Target { Handheld, Desktop };

// What stands at data/arial.ttf in the program's working directory.
enum class Font {
  Installed, // the build's font
  Missing,
  Empty,
  Truncated, // the build's font cut off after its first 4 KiB
  NotAFont,  // a text file
  Directory,
  DevNull, // a link to /dev/null
  // The build's font altered so that SDL_ttf 2.0.11 opens it but cannot
  // render the texts safely (a glyph lands before its text's buffer), and
  // its parts, which it renders safely:
  // the kerning -32768 for every adjacent pair of the texts' glyphs, and an
  // ascender of 200 units
  UnsafeKerning,
  BackwardKerning, // only the kerning
  LowAscender,     // only the ascender
  // the pair "Sh" kerned back 5000 units, some tens of pixels, and the low
  // ascender
  SmallBackwardKerning,
  SmallBackwardKerningOnly, // only that pair
  // the pair "ss", which only the second frame text has ("Press"), kerned
  // back 12000 units, and the low ascender
  SecondTextKernedBack,
  OrdinaryKerningLowAscender, // "Sh" back 100 units, and the low ascender
  ForwardKerningLowAscender,  // every pair 400 units apart, the low ascender
  // an ascender of -3000 units: a negative line height, with which SDL_ttf
  // cannot make a text at all
  NegativeLineHeight,
  // every character mapped to the space, which advances 0: texts of no
  // width, which SDL_ttf cannot make
  BlankTexts,
  // the ascent one pixel below the descent: a line height of 0, with which
  // SDL_ttf makes texts of no rows, and so draws nothing
  NoLineHeight,
  // the texts' letters advance 0, ' is not in the character map, and the
  // missing-glyph box SDL_ttf draws for it reaches left of its origin and
  // above the low ascender
  ZeroAdvancesNoApostrophe,
  ZeroAdvances, // only the letters' advances
  NoApostrophe, // only the character map
  // Crafted tables whose counts promise more than they hold, which FreeType
  // reads as far as they make sense: a kern subtable running 64 KiB past
  // its table with 65535 pairs (its real ones kerned back 100 units), 65535
  // subtables of 8 bytes each, a subtable of length 0, 65535 cmap entries,
  // and the font in a collection whose second font lies outside the file.
  KernCountsPastTheTable,
  ManyTinyKernSubtables,
  ZeroLengthKernSubtable,
  CmapCountPastTheTable,
  CollectionWithAFontOutsideTheFile,
  // the unsafe kerning in a subtable whose cross-stream bit is set, which
  // FreeType 2.12 uses
  CrossStreamUnsafeKerning,
  // the unsafe kerning, and the shipped font, as WOFF files (uncompressed),
  // which Debian's FreeType unpacks and the GP2X's cannot read; and the
  // shipped font without its horizontal header, as a WOFF file, which
  // FreeType unpacks and then cannot open
  WoffUnsafeKerning,
  WoffInstalled,
  WoffWithoutHorizontalHeader,
  // the texts' first letters start 300 units left of their origin, as
  // italic fonts' may, with the low ascender: SDL_ttf moves the text right
  // for its first glyph, so it is drawn safely
  FirstGlyphsLeftOfTheirOrigin,
  // "Sh" kerned back 5000 units, with an ascender that puts the top of the
  // glyphs it moves left exactly on the text buffer's first row, or one row
  // below it
  SmallBackwardKerningToTheTopRow,
  SmallBackwardKerningBelowTheTopRow,
  // "Sh" kerned back 5000 units, with the baseline above the text buffer
  // (an ascender of -300 units, a descender of -3000): the glyphs it moves
  // left lie wholly above the buffer, whose rows SDL_ttf skips
  SmallBackwardKerningAboveTheBuffer,
  // 16 units to the em, so that every glyph is some thousand pixels tall at
  // 12 points, as a font the fuzzer found has them: SDL_ttf would take
  // hundreds of megabytes for its texts
  HugeGlyphs,
  // 256 units to the em, an ascender of 10 units, and '.' a square 1406
  // pixels a side at 12 points, rising above the text buffer: every text
  // is small, but '.' alone is more than sixteen screens, which SDL_ttf
  // renders whole
  OneHugeGlyph,
  // 256 units to the em and '.' a sliver some 2800 pixels long and one
  // high at 12 points: its long edges cross more pixels of one row than
  // FreeType 2.12's smooth rasterizer holds, so SDL_ttf makes no text
  UnrenderableGlyph,
  // a bitmap font (BDF, 8 by 13 pixels, every printable ASCII letter a full
  // box), which SDL_ttf 2.0 opens and places by other rules than outlines
  Bitmap,
  // the build's font with a 1-bit embedded bitmap of every glyph of the
  // texts at 12 ppem beside its outlines, which FreeType takes instead of
  // the outlines at 12 points: SDL_ttf 2.0.7 to 2.0.9 read or write past
  // such glyphs' rows, 2.0.10 and later draw them
  EmbeddedBitmaps,
};

// The bytes of one of Font's altered kinds.
std::string fixtureFont(Font font);

const char *targetName(Target target);
void PrintTo(Target target, std::ostream *out);

struct Options {
  Target target = Target::Desktop;
  std::string events = {}; // FIRSTTEST_HOOK_EVENTS
  // Changes to the program's environment, in order: NAME=VALUE sets NAME, a
  // bare NAME unsets it. The base is PATH, HOME, SDL's dummy video and audio
  // drivers and the hooks' files.
  std::vector<std::string> env = {};
  Font font = Font::Installed;
  bool frames = true; // save every flipped frame
  // What runs, as it stands: by default the target's program, launched
  // with the hooks (launched(programPath(target))).
  std::vector<std::string> command = {};
  std::vector<std::string> args = {};   // more command-line arguments
  bool closedStderr = false;            // start it with standard error closed
  bool brokenPipeStderr = false;        // ... or a pipe whose reader has gone
  std::vector<int> ignoredSignals = {}; // start it with these ignored
  std::vector<int> blockedSignals = {}; // ... and these blocked
  // Run it where /usr/gp2x/gp2xmenu is the menu program's stand-in
  // (menuStubCanRun() says whether this machine can).
  bool menu = false;
  std::string cwd = {};    // run in this folder below the run's own
  bool deletedCwd = false; // ... which is gone by the time it starts
  int timeoutSeconds = 10;
};

// One flipped frame, held in the display's own pixel format so that colours
// compare at the display's 16-bit precision.
class Frame {
public:
  Frame(SDL_Surface *surface, std::string name);
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  Uint32 pixel(int x, int y) const;
  Uint32 map(Uint8 r, Uint8 g, Uint8 b) const;
  std::string rgb(int x, int y) const;
  const std::string &name() const { return name_; }
  SDL_Surface *surface() const { return surface_.get(); }

private:
  std::shared_ptr<SDL_Surface> surface_;
  std::string name_;
};

struct Result {
  int status = -1; // exit status, or 128 + signal
  bool timedOut = false;
  std::string err; // standard error, byte for byte
  std::string out; // standard output
  std::vector<std::string> log;
  std::vector<Frame> frames;
  std::string menu; // what the menu program's stand-in wrote down, if it ran
  std::vector<std::string> files; // what the working directory held after
  std::string dir;                // the working directory it ran in

  // What the hooks' log says (the lines are made in tests/hooks/hook_log.h).
  int flips() const;
  pid_t pid() const;              // as the program saw itself at SDL_Init
  std::string sdlVersion() const; // the SDL it runs on, "1.2.15"
  struct Mark {
    int flip = 0;
    double time = 0; // seconds, CLOCK_MONOTONIC
    long rss = -1, hwm = -1;
  };
  std::vector<Mark> marks() const; // FIRSTTEST_HOOK_MARKS
  bool logged(const std::string &line) const;
  // Log lines that start with one of the prefixes, in order.
  std::vector<std::string>
  calls(const std::vector<std::string> &prefixes) const;
  std::string summary() const; // for failure messages
};

// A program that has been started and not yet waited for. Its run folder
// goes with it, unless FIRSTTEST_KEEP_RUNS is set (for debugging).
class Process {
public:
  explicit Process(const Options &options);
  ~Process();
  pid_t pid() const { return pid_; }
  const std::string &dir() const { return dir_; }
  bool running();
  // Waits until the program has flipped this many frames; false if it ends
  // or the time runs out first.
  bool waitForFlips(int count, int seconds = 20);
  // Waits until the program holds a file open whose path ends so; for
  // programs the hooks cannot reach.
  bool waitForOpenFile(const std::string &ending, int seconds = 20);
  Result finish();

private:
  Options options_;
  std::string dir_;
  pid_t pid_ = -1;
  int status_ = -1;
};

Result run(const Options &options);

// The target's program in the build under test (FIRSTTEST_PROGRAM_DIR).
std::string programPath(Target target);

// The command that starts a program with the hooks preloaded: natively
// "env LD_PRELOAD=HOOKS PROGRAM", so that only the program gets them, or
// "LAUNCHER HOOKS PROGRAM" with the launcher FIRSTTEST_LAUNCHER names (an
// emulator's, or the sanitizers'), which passes them on.
std::vector<std::string> launched(const std::string &program);

// Whether Options::menu can work here: it needs a private mount namespace
// (root, or a user namespace) with an overlay on /usr, so that the stand-in
// never touches the real filesystem.
bool menuStubCanRun();

// What the menu stand-in writes down when it replaces the process PID, run
// in /usr/gp2x with its path as its only argument, and as the program was
// started: its environment (SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS as given
// there), the signals ignored that this process ignores and ignoredAtStart
// (SIGPIPE at its default otherwise), none pending, and the standard streams
// the only open files.
std::string startedMenu(pid_t pid, const std::string &background = "(unset)",
                        const std::vector<int> &ignoredAtStart = {});

// A joystick for SDL's Linux driver: a named pipe that SDL reads joystick
// events from, kept open here (and not passed on) so that SDL never waits
// for a writer.
class PipeJoystick {
public:
  PipeJoystick();
  ~PipeJoystick();
  std::vector<std::string> env() const; // the settings that attach it
  void button(int number, bool pressed);

private:
  std::string path_;
  int fd_ = -1;
};

// The frame the program should show: background, then texts in order.
struct Text {
  std::string text;
  int x, y;
  Uint8 r, g, b;
};
Frame expectedFrame(const Frame &like, Uint8 r, Uint8 g, Uint8 b,
                    const std::vector<Text> &texts);

std::vector<Text> frameTexts(Target target);
std::vector<Text> shutdownTexts();

// Whether the frames are the same, pixel for pixel; if not, how many
// pixels differ and where the first is.
::testing::AssertionResult sameFrame(const Frame &actual,
                                     const Frame &expected);

// Whether every pixel has the colour; if not, which is the first that has
// not.
::testing::AssertionResult allPixels(const Frame &frame, Uint8 r, Uint8 g,
                                     Uint8 b, const char *colourName);

// How many pixels of the box (x0..x1, y0..y1, ends excluded) have the
// colour.
int countPixels(const Frame &frame, int x0, int y0, int x1, int y1, Uint8 r,
                Uint8 g, Uint8 b);

// A 1x1 surface in the display's 16-bit 5-6-5 format, for converting
// pictures to the display's precision.
SDL_Surface *displayFormatSurface();

// SDL's error text when SDL_VIDEODRIVER names no driver it has, on the SDL
// this run is on (onSdl12Compat(): the library the tests load is the one the
// programs get).
std::string unknownVideoDriverError();

std::string readFile(const std::string &path);
std::vector<std::string> lines(const std::string &text);
// What a shell command prints on its standard output.
std::string commandOutput(const std::string &command);
std::string fontPath();
std::string toolPath(const char *name);

} // namespace firsttest
