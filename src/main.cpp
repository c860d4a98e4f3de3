// firsttest: the first program to run on the GP2X. It brings up SDL, a
// 320x240x16 display, joystick 0 and a TrueType font, draws two lines of text
// every frame until Start, Ctrl+C or a window close, shows a shutdown screen
// and, on the handheld, hands the device back to its menu program.
//
// Build with FIRSTTEST_HANDHELD defined for the GP2X; without it this is the
// desktop program.

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

// FreeType, beneath SDL_ttf: the calls the font check makes of the face
// SDL_ttf draws with, as FreeType 2 has declared them since 2.0, so that the
// module needs no more headers than SDL's and SDL_ttf's (the GP2X's
// toolchains keep FreeType's out of the compiler's way). A file that takes
// FreeType's own header includes it first.
#ifndef FREETYPE_MAJOR
extern "C" {
typedef struct FT_FaceRec_ *FT_Face;
typedef unsigned int FT_UInt;
typedef unsigned long FT_ULong;
typedef struct FT_Vector_ {
  long x;
  long y;
} FT_Vector;
FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong charcode);
int FT_Get_Kerning(FT_Face face, FT_UInt left_glyph, FT_UInt right_glyph,
                   FT_UInt kern_mode, FT_Vector *akerning);
int FT_Load_Glyph(FT_Face face, FT_UInt glyph_index, int load_flags);
}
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
// corrupts memory, when a glyph lands left of the buffer's first column on
// the first row it draws: row by row it writes each glyph from the row's
// start plus the glyph's place, and checks only the buffer's end. Glyphs
// land there through backward kerning, zero or small advances, or a
// negative minx after the first glyph (SDL_ttf moves the text right for the
// first glyph's alone). Rows above and below the buffer it skips. So the
// program places each glyph as SDL_ttf 2.0.11 does, and refuses a font that
// would have it write there.
//
// SDL_ttf 2.0 offers no way to its FreeType face, but every 2.0 release
// keeps the face as the first member of TTF_Font. The check asks that face,
// at the size and with the character map SDL_ttf chose, what SDL_ttf asks
// it: glyph indices, kerning, and a glyph's bitmap as SDL_ttf loads and
// renders it. It renders no glyph alone through SDL_ttf, whose glyph
// rendering is itself unsafe in some releases. Bitmap fonts, whose glyphs
// SDL_ttf 2.0 places by other rules, are refused: the program's font is a
// TrueType file.
FT_Face faceOf(TTF_Font *ttfFont) {
  return *reinterpret_cast<FT_Face *>(ttfFont);
}

// The start of FreeType 2's face and glyph slot records, as every 2.x
// release lays them out (FT_FaceRec up to glyph, FT_GlyphSlotRec up to
// bitmap), for what the check reads of them: the face's flags and slot,
// and the loaded glyph's format and bitmap.
struct FaceRecord {
  long numFaces, faceIndex, faceFlags, styleFlags, numGlyphs;
  char *familyName, *styleName;
  int numFixedSizes;
  void *availableSizes;
  int numCharmaps;
  void *charmaps, *genericData, *genericFinalizer;
  long bbox[4];
  unsigned short unitsPerEm;
  short ascender, descender, height, maxAdvanceWidth, maxAdvanceHeight,
      underlinePosition, underlineThickness;
  struct GlyphSlotRecord *glyph;
};
struct BitmapRecord {
  int rows, width, pitch; // rows and width unsigned from FreeType 2.6.2 on
  unsigned char *buffer;
};
struct GlyphSlotRecord {
  void *library, *face, *next;
  unsigned int reserved;
  void *genericData, *genericFinalizer;
  long metrics[8], linearHoriAdvance, linearVertAdvance, advance[2];
  unsigned int format;
  BitmapRecord bitmap;
};
const FaceRecord &recordOf(FT_Face face) {
  return *reinterpret_cast<const FaceRecord *>(face);
}

// FreeType's FT_FACE_FLAG_SCALABLE, _FIXED_SIZES and _KERNING;
// FT_LOAD_DEFAULT, as SDL_ttf loads glyphs, and FT_LOAD_RENDER, which then
// renders them as SDL_ttf does (FT_RENDER_MODE_NORMAL); FT_KERNING_DEFAULT;
// FT_GLYPH_FORMAT_BITMAP, 'bits'.
const long kScalableFace = 1L << 0;
const long kFixedSizesFace = 1L << 1;
const long kKerningFace = 1L << 6;
const int kLoadAsSdlTtf = 0;
const int kLoadAndRender = 1 << 2;
const FT_UInt kDefaultKerning = 0;
const unsigned int kBitmapGlyph = 0x62697473;

bool faceHas(FT_Face face, long flag) {
  return (recordOf(face).faceFlags & flag) != 0;
}

// SDL_ttf before 2.0.10 (the GP2X's 2.0.7 to 2.0.9) mishandles glyphs that
// FreeType takes from a font's embedded 1-, 2- or 4-bit bitmaps: it reads
// or writes past their rows. A TrueType font whose glyphs FreeType takes
// from embedded bitmaps at the program's size is refused there.
bool drawsEmbeddedBitmapsSafely() {
  const SDL_version *linked = TTF_Linked_Version();
  return SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >=
         SDL_VERSIONNUM(2, 0, 10);
}

// SDL_ttf renders and keeps each glyph's bitmap whole, and a text's buffer
// as large as the text: a font whose glyphs span thousands of pixels takes
// gigabytes (the GP2X has 64 MB). No glyph and no text of a sound font
// comes near sixteen screens.
const long kMostPixels = 16L * kScreenWidth * kScreenHeight;

bool drawsSafely(const char *text) {
  int width = 0;
  int height = 0;
  if (TTF_SizeText(font, text, &width, &height) != 0 || width <= 0 ||
      height <= 0 || long(width) * height > kMostPixels) {
    return false;
  }
  const FT_Face face = faceOf(font);
  const int ascent = TTF_FontAscent(font);
  // Only a face with embedded bitmaps can have them at the program's size.
  const bool askForBitmaps =
      faceHas(face, kFixedSizesFace) && !drawsEmbeddedBitmapsSafely();
  int pen = 0;
  FT_UInt previous = 0;
  for (const char *c = text; *c != '\0'; ++c) {
    const Uint8 ch = static_cast<Uint8>(*c);
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphMetrics(font, ch, &minx, &maxx, &miny, &maxy, &advance) != 0 ||
        (long(maxx) - minx) * (long(maxy) - miny) > kMostPixels) {
      return false;
    }
    // A glyph is loaded again, as SDL_ttf loads it, only where the check
    // asks about it: SDL_ttf keeps the glyphs it has loaded, so FreeType's
    // slot need not hold this one.
    const FT_UInt glyph = FT_Get_Char_Index(face, ch);
    if (askForBitmaps && (FT_Load_Glyph(face, glyph, kLoadAsSdlTtf) != 0 ||
                          recordOf(face).glyph->format == kBitmapGlyph)) {
      return false;
    }
    if (faceHas(face, kKerningFace) && previous != 0 && glyph != 0) {
      FT_Vector delta;
      FT_Get_Kerning(face, previous, glyph, kDefaultKerning, &delta);
      pen += static_cast<int>(delta.x >> 6);
    }
    if (c == text && minx < 0) {
      pen -= minx;
    }
    // The first row SDL_ttf draws of the glyph's bitmap starts at
    // firstRow * width + pen + minx in the buffer.
    if (pen + minx < 0 && maxx > minx) {
      if (FT_Load_Glyph(face, glyph, kLoadAndRender) != 0) {
        return false;
      }
      const BitmapRecord &bitmap = recordOf(face).glyph->bitmap;
      const long columns = bitmap.width;
      const long rows = bitmap.rows;
      const long top = ascent - maxy; // the buffer row of the bitmap's first
      const long firstRow = std::max(top, 0L);
      const bool drawn =
          columns > 0 && firstRow < std::min(top + rows, long(height));
      if (drawn && firstRow * width + pen + minx < 0) {
        return false;
      }
    }
    pen += advance;
    previous = glyph;
  }
  // Where FreeType cannot render one of its glyphs, SDL_ttf makes no text at
  // all: it is asked to make the text once, now that it is known to be safe.
  // It keeps the glyphs it rendered for the frames.
  SDL_Color colour = {0, 0, 0, 0};
  SDL_Surface *made = TTF_RenderText_Blended(font, text, colour);
  if (made == NULL) {
    return false;
  }
  SDL_FreeSurface(made);
  return true;
}

// A font that SDL_ttf cannot draw the program's texts with counts as one
// that cannot be loaded.
void LoadFont(u8 size) {
  font = TTF_OpenFont(kFontPath, size);
  if (font == NULL) {
    return;
  }
  bool safe =
      faceHas(faceOf(font), kScalableFace) && drawsSafely(kShutdownText);
  for (size_t i = 0; safe && i < kFrameTextCount; ++i) {
    // The desktop draws each line twice, its shadow first: once will do.
    if (i == 0 || strcmp(kFrameTexts[i].text, kFrameTexts[i - 1].text) != 0) {
      safe = drawsSafely(kFrameTexts[i].text);
    }
  }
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

  screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, kScreenDepth, 0);
  if (screen == NULL) {
    fprintf(stderr, "Couldn't set %dx%dx%d video mode: %s\n", kScreenWidth,
            kScreenHeight, kScreenDepth, SDL_GetError());
    endingItself = true;
    exit(2);
  }
  // Only now that the video mode is set: SDL 1.2.11's SDL_SetVideoMode
  // crashes on the GP2X's framebuffer driver when the cursor is already
  // hidden.
  SDL_ShowCursor(0);

  if (SDL_NumJoysticks() > 0) {
    // The GP2X's joystick driver fails without a reason of its own: then
    // the message must not give an older one (SDL_Init's, say).
    SDL_ClearError();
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
