// firsttest: the first program to run on the GP2X. It brings up SDL, a
// 320x240x16 display, joystick 0 and a TrueType font, draws two lines of text
// every frame until Start, Ctrl+C or a window close, shows a shutdown screen
// and, on the handheld, hands the device back to its menu program.
//
// Build with FIRSTTEST_HANDHELD defined for the GP2X; without it this is the
// desktop program.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

typedef unsigned char u8;

// The GP2X's controls as SDL reports them: buttons of joystick 0.
enum MAP_KEY {
  VK_UP,
  VK_UP_LEFT,
  VK_LEFT,
  VK_DOWN_LEFT,
  VK_DOWN,
  VK_DOWN_RIGHT,
  VK_RIGHT,
  VK_UP_RIGHT,
  VK_START,
  VK_SELECT,
  VK_FL,
  VK_FR,
  VK_FA,
  VK_FB,
  VK_FX,
  VK_FY,
  VK_VOL_UP,
  VK_VOL_DOWN,
  VK_TAT
};

const int kScreenWidth = 320;
const int kScreenHeight = 240;
const int kScreenDepth = 16;
const char *const kFontPath = "./data/arial.ttf";
const u8 kFontSize = 12;

struct Colour {
  int r, g, b;
};

const Colour kBlack = {0, 0, 0};
const Colour kRed = {255, 0, 0};
const Colour kYellow = {255, 255, 0};

struct FrameText {
  const char *text;
  int x, y;
  Colour colour;
};

#ifdef FIRSTTEST_HANDHELD
const FrameText kFrameTexts[] = {
    {"First test program.", 10, 10, kBlack},
    {"Press start to exit", 10, 30, kBlack},
};
#else
const Colour kWhite = {255, 255, 255};

// Each line in black one pixel down and right, then in white: a drop shadow.
const FrameText kFrameTexts[] = {
    {"Quillane's Test Program.", 10, 10, kBlack},
    {"Quillane's Test Program.", 9, 9, kWhite},
    {"Press CTRL-C to exit", 10, 30, kBlack},
    {"Press CTRL-C to exit", 9, 29, kWhite},
};
#endif
const size_t kFrameTextCount = sizeof kFrameTexts / sizeof kFrameTexts[0];
const char *const kShutdownText = "Shutting down...";

SDL_Surface *screen = NULL;
SDL_Joystick *joy = NULL;
TTF_Font *font = NULL;

// SDL 1.2 delivers joystick events whether or not the window has the focus,
// so Start stops us even from the background. SDL 1.2 on SDL 2
// (sdl12-compat) drops them unless this is set; a user's own choice stands.
const char *const kJoystickSetting = "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS";
char joystickInBackground[] = "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1";

// Set just before the program's own exits. Any other exit comes from inside
// SDL: Xlib ends the process when the X connection is lost, and a display
// that is gone cannot be shut down.
bool endingItself = false;

#ifndef _WIN32
// How we were started, which the menu gets back. The descriptors that were
// open (the first kTrackedFiles): what SDL opens without close-on-exec, the
// joystick and on the device the framebuffer and the console, is not the
// menu's.
const int kTrackedFiles = 1024;
bool startedOpen[kTrackedFiles];
// The dispositions of SIGPIPE, which we ignore, and of SIGALRM, which SDL
// 1.2's parachute ignores when it finds it at its default: an ignored signal
// stays ignored across exec.
const int kHandedBackSignals[] = {SIGPIPE, SIGALRM};
const size_t kHandedBackSignalCount =
    sizeof kHandedBackSignals / sizeof kHandedBackSignals[0];
struct sigaction startingActions[kHandedBackSignalCount];

void keepStartingState() {
  // A standard stream closed at start is as if it were /dev/null: otherwise
  // the next file opened, the X connection, takes its number and gets our
  // messages.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      open("/dev/null", O_RDWR);
    }
  }
  for (int fd = 0; fd < kTrackedFiles; ++fd) {
    startedOpen[fd] = fcntl(fd, F_GETFD) != -1;
  }
  for (size_t i = 0; i < kHandedBackSignalCount; ++i) {
    sigaction(kHandedBackSignals[i], NULL, &startingActions[i]);
  }
  // A standard error or an X connection whose other end has gone must not
  // end the program with a signal: a message that cannot be written is lost,
  // and Xlib ends the program itself when its connection is lost.
  signal(SIGPIPE, SIG_IGN);
}
#endif

// SDL_ttf 2.0 draws a glyph before the start of its text's buffer, and so
// corrupts memory, when the glyph reaches the buffer's top row (its maxy at
// or above the font's ascent) while it lands left of the buffer's first
// column. Glyphs land there through backward kerning, zero or small
// advances, or a negative minx after the first glyph: SDL_ttf moves the
// text right for the first glyph's alone. Rows above and below the buffer
// SDL_ttf skips, and no glyph passes a row's right end: the buffer is as
// wide as the text's rightmost extent, and SDL_ttf cuts each glyph to its
// box and stops at the buffer's end. So the program places each glyph as
// SDL_ttf 2.0.11 does, kerning included.
//
// SDL_ttf 2.0's interface does not give the kerning, and TTF_SizeText's
// widths cannot tell it: a layout and its mirror image have the same width
// for every run of glyphs. So it is read where FreeType reads it for SDL_ttf,
// from the font file: the kern table's horizontal pairs of glyph indices,
// found through the Unicode character map SDL_ttf chooses, scaled to pixels
// as FreeType's FT_Get_Kerning does, both with and without the scaling down
// that FreeType releases apply at sizes under 25 pixels, or not; a placement
// unsafe in either refuses the font. What this cannot see: the kerning of a
// font whose characters SDL_ttf finds only through a symbol character map.

// The font file's bytes. Its big-endian fields read as 0 outside it.
struct FontBytes {
  unsigned char *data;
  long size;
};

FontBytes readFontFile(const char *path) {
  FontBytes bytes = {NULL, 0};
  FILE *file = fopen(path, "rb");
  if (file == NULL) {
    return bytes;
  }
  const long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : 0;
  unsigned char *data =
      size > 0 ? static_cast<unsigned char *>(malloc(size)) : NULL;
  rewind(file);
  if (data != NULL && fread(data, 1, size, file) == size_t(size)) {
    bytes.data = data;
    bytes.size = size;
  } else {
    free(data);
  }
  fclose(file);
  return bytes;
}

unsigned u16(const FontBytes &file, long at) {
  return file.data != NULL && at >= 0 && at + 2 <= file.size
             ? (file.data[at] << 8) | file.data[at + 1]
             : 0;
}

long u32(const FontBytes &file, long at) {
  return static_cast<long>(u16(file, at)) << 16 | u16(file, at + 2);
}

// The offset of a table of the file's first font, 0 if it has none.
long fontTable(const FontBytes &file, const char *tag) {
  const long font = u32(file, 0) == 0x74746366 ? u32(file, 12) : 0; // "ttcf"
  for (unsigned i = 0; i < u16(file, font + 4); ++i) {
    const long entry = font + 12 + 16 * long(i);
    if (file.data != NULL && entry + 4 <= file.size &&
        memcmp(file.data + entry, tag, 4) == 0) {
      return u32(file, entry + 8);
    }
  }
  return 0;
}

// The glyph index of a character in the first Unicode map SDL_ttf would
// choose (format 4), 0 for none.
unsigned glyphIndex(const FontBytes &file, unsigned character) {
  const long cmap = fontTable(file, "cmap");
  for (unsigned i = 0; cmap != 0 && i < u16(file, cmap + 2); ++i) {
    const unsigned platform = u16(file, cmap + 4 + 8 * long(i));
    const unsigned encoding = u16(file, cmap + 6 + 8 * long(i));
    if (!(platform == 0 || (platform == 3 && encoding == 1) ||
          (platform == 2 && encoding == 1))) {
      continue;
    }
    const long map = cmap + u32(file, cmap + 8 + 8 * long(i));
    if (u16(file, map) != 4) {
      return 0;
    }
    const long segments = u16(file, map + 6) / 2;
    for (long s = 0; s < segments; ++s) {
      const long end = map + 14 + 2 * s;
      const long start = end + 2 + 2 * segments;
      const long delta = start + 2 * segments;
      const long rangeOffset = delta + 2 * segments;
      if (character > u16(file, end) || character < u16(file, start)) {
        continue;
      }
      unsigned glyph = character;
      if (u16(file, rangeOffset) != 0) {
        glyph = u16(file, rangeOffset + u16(file, rangeOffset) +
                              2 * long(character - u16(file, start)));
      }
      glyph = glyph == 0 ? 0 : (glyph + u16(file, delta)) & 0xffff;
      return glyph < u16(file, fontTable(file, "maxp") + 4) ? glyph : 0;
    }
    return 0;
  }
  return 0;
}

// The kern table's value for a pair of glyphs, in font units: its
// horizontal format 0 subtables added up, as FreeType does.
int kerningUnits(const FontBytes &file, unsigned left, unsigned right) {
  const long kern = fontTable(file, "kern");
  if (kern == 0 || u16(file, kern) != 0) {
    return 0;
  }
  int units = 0;
  long subtable = kern + 4;
  for (unsigned t = 0; t < u16(file, kern + 2); ++t) {
    const unsigned coverage = u16(file, subtable + 4);
    for (unsigned p = 0; (coverage & ~8u) == 1 && p < u16(file, subtable + 6);
         ++p) {
      const long pair = subtable + 14 + 6 * long(p);
      if (u16(file, pair) == left && u16(file, pair + 2) == right) {
        const int value = static_cast<short>(u16(file, pair + 4));
        units = (coverage & 8) != 0 ? value : units + value;
      }
    }
    subtable += u16(file, subtable + 2);
  }
  return units;
}

// FreeType's FT_MulDiv: a * b / c to the nearest, halves away from zero.
long roundedMulDiv(long a, long b, long c) {
  const double product = static_cast<double>(a) * static_cast<double>(b);
  const double quotient = floor((fabs(product) + static_cast<double>(c >> 1)) /
                                static_cast<double>(c));
  return static_cast<long>(product < 0 ? -quotient : quotient);
}

// The pixels FT_Get_Kerning gives SDL_ttf for font units at a size.
int kerningPixels(int units, int size, long unitsPerEm, bool scaledDown) {
  const long scale = roundedMulDiv(64L * size, 0x10000, unitsPerEm);
  long kerning = roundedMulDiv(units, scale, 0x10000); // 26.6 pixels
  if (scaledDown && size < 25) {
    kerning = roundedMulDiv(kerning, size, 25);
  }
  return static_cast<int>(floor(static_cast<double>(kerning + 32) / 64.0));
}

bool drawsSafely(const FontBytes &file, u8 size, const char *text,
                 bool scaledDown) {
  int width = 0;
  int height = 0;
  if (TTF_SizeText(font, text, &width, &height) != 0 || width <= 0 ||
      height <= 0) {
    return false;
  }
  const long unitsPerEm = u16(file, fontTable(file, "head") + 18);
  int pen = 0;
  unsigned previous = 0;
  for (const char *c = text; *c != '\0'; ++c) {
    const Uint8 ch = static_cast<Uint8>(*c);
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphMetrics(font, ch, &minx, &maxx, &miny, &maxy, &advance) != 0) {
      return false;
    }
    const unsigned glyph = glyphIndex(file, ch);
    if (previous != 0 && glyph != 0 && unitsPerEm > 0) {
      pen += kerningPixels(kerningUnits(file, previous, glyph), size,
                           unitsPerEm, scaledDown);
    }
    if (c == text && minx < 0) {
      pen -= minx;
    }
    if (pen + minx < 0 && maxx > minx && maxy >= TTF_FontAscent(font)) {
      return false;
    }
    pen += advance;
    previous = glyph;
  }
  return true;
}

// A font that SDL_ttf cannot draw the program's texts with counts as one
// that cannot be loaded.
void LoadFont(u8 size) {
  font = TTF_OpenFont(kFontPath, size);
  if (font == NULL) {
    return;
  }
  FontBytes file = readFontFile(kFontPath);
  bool safe = true;
  for (int scaledDown = 0; safe && scaledDown < 2; ++scaledDown) {
    safe = drawsSafely(file, size, kShutdownText, scaledDown != 0);
    for (size_t i = 0; safe && i < kFrameTextCount; ++i) {
      safe = drawsSafely(file, size, kFrameTexts[i].text, scaledDown != 0);
    }
  }
  free(file.data);
  if (!safe) {
    TTF_CloseFont(font);
    font = NULL;
  }
}

void drawText(SDL_Surface *screen, const char *string, int x, int y, int fR,
              int fG, int fB) {
  SDL_Color foregroundColor = {static_cast<Uint8>(fR), static_cast<Uint8>(fG),
                               static_cast<Uint8>(fB), 0};
  SDL_Surface *textSurface =
      TTF_RenderText_Blended(font, string, foregroundColor);
  // SDL_ttf renders nothing for an empty string.
  if (textSurface == NULL) {
    return;
  }
  SDL_Rect textLocation = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0,
                           0};
  SDL_UpperBlit(textSurface, NULL, screen, &textLocation);
  SDL_FreeSurface(textSurface);
}

void fillScreen(Colour colour) {
  SDL_FillRect(screen, NULL,
               SDL_MapRGB(screen->format, static_cast<Uint8>(colour.r),
                          static_cast<Uint8>(colour.g),
                          static_cast<Uint8>(colour.b)));
}

bool isExitRequest(const SDL_Event &event) {
  switch (event.type) {
  case SDL_KEYDOWN:
    return event.key.keysym.sym == SDLK_c &&
           (event.key.keysym.mod & (KMOD_LCTRL | KMOD_RCTRL)) != 0;
  case SDL_JOYBUTTONDOWN:
    return event.jbutton.button == VK_START;
  case SDL_QUIT:
    return true;
  default:
    return false;
  }
}

// The one exit handler: every exit after SDL has started comes through here.
void Terminate() {
  SDL_FreeSurface(screen);
  if (font != NULL) {
    TTF_CloseFont(font);
  }
  TTF_Quit();
#ifdef FIRSTTEST_HANDHELD
  // Give the device back to its menu, in its own folder and as we were
  // started: the joystick setting we added ourselves (still our own string,
  // where putenv() put it) goes again; no SIGPIPE our writes raised stays
  // pending (ignoring it once more drops one that was blocked); the signal
  // dispositions and open files are the ones we found. When the exec works
  // nothing after it runs; when it fails the process ends with the status
  // given to exit(). A failed chdir does not stop the exec.
  if (getenv(kJoystickSetting) ==
      joystickInBackground + strlen(kJoystickSetting) + 1) {
    unsetenv(kJoystickSetting);
  }
  signal(SIGPIPE, SIG_IGN);
  for (size_t i = 0; i < kHandedBackSignalCount; ++i) {
    sigaction(kHandedBackSignals[i], &startingActions[i], NULL);
  }
  for (int fd = 0; fd < kTrackedFiles; ++fd) {
    if (!startedOpen[fd]) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  (void)!chdir("/usr/gp2x");
  execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", NULL);
#else
  if (endingItself) {
    SDL_Quit();
  }
#endif
}

} // namespace

// On Windows SDL.h renames this to SDL_main, which SDL's own entry calls.
int main(int /*argc*/, char * /*argv*/[]) {
#ifndef _WIN32
  // Before SDL opens anything or changes a signal.
  keepStartingState();
#endif
  if (getenv(kJoystickSetting) == NULL) {
    putenv(joystickInBackground);
  }

  // Audio is started although nothing plays: the chain under test includes it.
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
    fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
    exit(1);
  }
  // Registered before anything can fail, so every later exit releases the
  // libraries and, on the handheld, still returns to the menu.
  atexit(Terminate);

  SDL_ShowCursor(0);
  screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, kScreenDepth, 0);
  if (screen == NULL) {
    fprintf(stderr, "Couldn't set %dx%dx%d video mode: %s\n", kScreenWidth,
            kScreenHeight, kScreenDepth, SDL_GetError());
    endingItself = true;
    exit(2);
  }

  if (SDL_NumJoysticks() > 0) {
    joy = SDL_JoystickOpen(0);
    if (joy == NULL) {
      fprintf(stderr, "Couldn't open joystick 0: %s\n", SDL_GetError());
    }
  }

  // A failure here shows up as the font failure below.
  TTF_Init();
  LoadFont(kFontSize);
  if (font == NULL) {
    fprintf(stderr, "Could not load font");
    endingItself = true;
    exit(2);
  }

  int done = 0;
  SDL_Event event;
  while (done == 0) {
    // Drain the whole queue, even once a stop has been asked for.
    while (SDL_PollEvent(&event) != 0) {
      if (isExitRequest(event)) {
        done = 1;
      }
    }
    fillScreen(kRed);
    for (size_t i = 0; i < kFrameTextCount; ++i) {
      const FrameText &line = kFrameTexts[i];
      drawText(screen, line.text, line.x, line.y, line.colour.r, line.colour.g,
               line.colour.b);
    }
    SDL_Flip(screen);
  }

  fillScreen(kYellow);
  drawText(screen, kShutdownText, 10, 10, kBlack.r, kBlack.g, kBlack.b);
  SDL_Flip(screen);
  endingItself = true;
  exit(0);
}
