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
// for every run of glyphs. So it is read from the font file as FreeType
// reads it for SDL_ttf: the kern table's horizontal pairs of glyph indices,
// found through the character map SDL_ttf chooses, scaled to pixels as
// FT_Get_Kerning does. FreeType releases differ in the subtables they take
// and in the scaling down at sizes under 25 pixels; a placement unsafe in
// any of those readings refuses the font. Where the check cannot read the
// map SDL_ttf chose (a format other than 4 or 12, overlapping segments, a
// symbol map), every pair is taken to kern back as far as the table allows.
//
// Whichever file stands at the font's path is read, so every count and
// offset is bounded by the table it comes from, and the work grows with the
// tables' size and the texts' length alone.

// A table of the font file, or a part of one. Its big-endian fields read as
// 0 past its end.
struct Bytes {
  const unsigned char *data;
  unsigned long length;
};

const Bytes kNoBytes = {NULL, 0};

unsigned u16(Bytes bytes, unsigned long at) {
  return at < bytes.length && bytes.length - at >= 2
             ? (bytes.data[at] << 8) | bytes.data[at + 1]
             : 0;
}

unsigned long u32(Bytes bytes, unsigned long at) {
  return static_cast<unsigned long>(u16(bytes, at)) << 16 | u16(bytes, at + 2);
}

// LENGTH bytes from AT, as far as BYTES has them.
Bytes part(Bytes bytes, unsigned long at, unsigned long length) {
  if (at > bytes.length) {
    return kNoBytes;
  }
  Bytes inside = {bytes.data + at, std::min(length, bytes.length - at)};
  return inside;
}

// LENGTH bytes of the file from OFFSET, in a buffer of their own; none when
// they are not all there.
Bytes readBytes(FILE *file, unsigned long offset, unsigned long length) {
  unsigned char *data =
      length > 0 ? static_cast<unsigned char *>(malloc(length)) : NULL;
  if (data == NULL || fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
      fread(data, 1, length, file) != length) {
    free(data);
    return kNoBytes;
  }
  Bytes bytes = {data, length};
  return bytes;
}

// What the check reads of the font: the first font's tables, each found as
// FreeType finds it, the first entry of its tag that lies within the file
// (an empty one counts as missing). FreeType also unpacks WOFF files, whose
// tables the check cannot read: wrapped says it is one.
struct FontTables {
  Bytes cmap, kern, head, maxp;
  bool wrapped;
};

FontTables readFontTables(const char *path) {
  FontTables tables = {kNoBytes, kNoBytes, kNoBytes, kNoBytes, false};
  FILE *file = fopen(path, "rb");
  if (file == NULL) {
    return tables;
  }
  const long end = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
  const unsigned long size = end > 0 ? static_cast<unsigned long>(end) : 0;
  Bytes header = readBytes(file, 0, std::min(size, 16UL));
  unsigned long start = 0;
  if (u32(header, 0) == 0x74746366) { // "ttcf": a collection
    start = u32(header, 12);
  }
  tables.wrapped = u32(header, 0) == 0x774f4646 || // "wOFF"
                   u32(header, 0) == 0x774f4632;   // "wOF2"
  free(const_cast<unsigned char *>(header.data));
  header =
      readBytes(file, start, start < size ? std::min(size - start, 12UL) : 0);
  const unsigned long entries = std::min<unsigned long>(
      u16(header, 4), (size - std::min(size, start + 12)) / 16);
  free(const_cast<unsigned char *>(header.data));
  const Bytes directory = readBytes(file, start + 12, 16 * entries);
  struct {
    const char *tag;
    Bytes *table;
  } const wanted[] = {{"cmap", &tables.cmap},
                      {"kern", &tables.kern},
                      {"head", &tables.head},
                      {"maxp", &tables.maxp}};
  for (size_t w = 0; w < sizeof wanted / sizeof wanted[0]; ++w) {
    for (unsigned long e = 0; e < directory.length / 16; ++e) {
      const unsigned long offset = u32(directory, 16 * e + 8);
      const unsigned long length = u32(directory, 16 * e + 12);
      if (memcmp(directory.data + 16 * e, wanted[w].tag, 4) == 0 &&
          offset <= size && length <= size - offset) {
        *wanted[w].table = readBytes(file, offset, length);
        break;
      }
    }
  }
  free(const_cast<unsigned char *>(directory.data));
  fclose(file);
  return tables;
}

void freeFontTables(FontTables &tables) {
  free(const_cast<unsigned char *>(tables.cmap.data));
  free(const_cast<unsigned char *>(tables.kern.data));
  free(const_cast<unsigned char *>(tables.head.data));
  free(const_cast<unsigned char *>(tables.maxp.data));
}

// The character map SDL_ttf sets: the first of FreeType's maps that is
// Unicode (platform 0, 3 with encoding 1, 2 with encoding 1), in the
// file's order. FreeType keeps a map only when it passes its checks, and
// looks characters up in a format 4 map in segment order unless its
// segments overlap. kUnreadable: the check cannot tell SDL_ttf's glyphs.
struct CharacterMap {
  Bytes map;
  unsigned format;
};

const unsigned kUnreadable = 0;

enum MapCheck { MAP_DROPPED, MAP_IN_ORDER, MAP_OVERLAPPING };

// FreeType's default checks of a format 4 map, which reaches to the end of
// the cmap table.
MapCheck checkFormat4(Bytes map) {
  const unsigned long segments = u16(map, 6) / 2;
  if (map.length < 16 || (map.length - 16) / 8 < segments) {
    return MAP_DROPPED;
  }
  MapCheck check = MAP_IN_ORDER;
  bool unsorted = false;
  unsigned lastStart = 0, lastEnd = 0;
  for (unsigned long s = 0; s < segments; ++s) {
    const unsigned end = u16(map, 14 + 2 * s);
    const unsigned start = u16(map, 16 + 2 * segments + 2 * s);
    const unsigned long offsetAt = 16 + 6 * segments + 2 * s;
    const unsigned offset = u16(map, offsetAt);
    const bool lastOfAll =
        s == segments - 1 && start == 0xffff && end == 0xffff;
    if (start > end) {
      return MAP_DROPPED;
    }
    if (s > 0 && start <= lastEnd) {
      if (lastStart > start || lastEnd > end) {
        unsorted = true;
      } else {
        check = MAP_OVERLAPPING;
      }
    }
    if (offset != 0 && offset != 0xffff && !lastOfAll) {
      const unsigned long glyphs = offsetAt + offset;
      if (2 * s + offset < 2 * segments ||
          glyphs + 2 * (end - start + 1UL) > map.length) {
        return MAP_DROPPED;
      }
    } else if (offset == 0xffff && !lastOfAll) {
      return MAP_DROPPED;
    }
    lastStart = start;
    lastEnd = end;
  }
  // Unsorted maps FreeType searches in order, overlapping or not.
  return unsorted ? MAP_IN_ORDER : check;
}

// FreeType's checks of a format 12 map: groups in rising order.
bool checkFormat12(Bytes map) {
  const unsigned long length = u32(map, 4);
  const unsigned long groups = u32(map, 12);
  if (map.length < 16 || length > map.length || length < 16 ||
      (length - 16) / 12 < groups) {
    return false;
  }
  unsigned long last = 0;
  for (unsigned long g = 0; g < groups; ++g) {
    const unsigned long start = u32(map, 16 + 12 * g);
    const unsigned long end = u32(map, 20 + 12 * g);
    if (start > end || (g > 0 && start <= last)) {
      return false;
    }
    last = end;
  }
  return true;
}

CharacterMap chosenMap(Bytes cmap) {
  CharacterMap unreadable = {kNoBytes, kUnreadable};
  const unsigned count = u16(cmap, 2);
  for (unsigned long i = 0; i < count && 12 + 8 * i <= cmap.length; ++i) {
    const unsigned platform = u16(cmap, 4 + 8 * i);
    const unsigned encoding = u16(cmap, 6 + 8 * i);
    const unsigned long offset = u32(cmap, 8 + 8 * i);
    if (offset == 0 || cmap.length < 2 || offset > cmap.length - 2) {
      continue; // FreeType drops it
    }
    const Bytes map = part(cmap, offset, cmap.length - offset);
    const unsigned format = u16(map, 0);
    MapCheck check = MAP_DROPPED;
    if (format == 4) {
      check = checkFormat4(map);
    } else if (format == 12) {
      check = checkFormat12(map) ? MAP_IN_ORDER : MAP_DROPPED;
    } else if (format <= 14 && format % 2 == 0) {
      check = MAP_OVERLAPPING; // a map FreeType keeps, or may
    }
    const bool unicode = platform == 0 || (platform == 3 && encoding == 1) ||
                         (platform == 2 && encoding == 1);
    const bool symbol = platform == 3 && encoding == 0;
    if (check == MAP_DROPPED || !(unicode || symbol)) {
      continue;
    }
    if (check == MAP_OVERLAPPING || symbol) {
      return unreadable;
    }
    CharacterMap chosen = {map, format};
    return chosen;
  }
  return unreadable;
}

// The glyph FreeType gives a character through a map the check can read.
unsigned glyphIndex(const CharacterMap &map, unsigned glyphCount,
                    unsigned character) {
  unsigned long glyph = 0;
  if (map.format == 4) {
    const unsigned long segments = u16(map.map, 6) / 2;
    for (unsigned long s = 0; s < segments; ++s) {
      const unsigned end = u16(map.map, 14 + 2 * s);
      const unsigned start = u16(map.map, 16 + 2 * segments + 2 * s);
      const unsigned delta = u16(map.map, 16 + 4 * segments + 2 * s);
      const unsigned long offsetAt = 16 + 6 * segments + 2 * s;
      const unsigned offset = u16(map.map, offsetAt);
      if (character < start) {
        break;
      }
      if (character > end || offset == 0xffff) {
        continue;
      }
      if (offset == 0) {
        glyph = (character + delta) & 0xffff;
      } else {
        glyph = u16(map.map, offsetAt + offset + 2UL * (character - start));
        glyph = glyph == 0 ? 0 : (glyph + delta) & 0xffff;
      }
      break;
    }
  } else if (map.format == 12) {
    unsigned long low = 0, high = u32(map.map, 12);
    while (low < high) {
      const unsigned long middle = low + (high - low) / 2;
      const unsigned long start = u32(map.map, 16 + 12 * middle);
      const unsigned long end = u32(map.map, 20 + 12 * middle);
      if (character < start) {
        high = middle;
      } else if (character > end) {
        low = middle + 1;
      } else {
        const unsigned long first = u32(map.map, 24 + 12 * middle);
        glyph = first > 0xffffffffUL - (character - start)
                    ? 0
                    : first + (character - start);
        break;
      }
    }
  }
  return glyph < glyphCount ? static_cast<unsigned>(glyph) : 0;
}

// A kern subtable that FreeType uses: its pairs (6 bytes each), searched by
// halves when they are in order, and whether its values replace the sum of
// the subtables before it rather than add to it.
struct KernSubtable {
  Bytes pairs;
  bool inOrder;
  bool replaces;
  int mostBackward; // its lowest value, or 0
};

// The kern table as a FreeType release reads it. Debian's (2.12) takes at
// most 32 subtables, stops at one of 14 bytes or less, and takes one of
// format 0 that is horizontal and not minimum, whatever its cross-stream
// bit. Older releases stop only at 6 bytes or less and take no cross-stream
// subtable. A pair count is cut to what its subtable holds.
struct KernReading {
  KernSubtable subtables[32];
  unsigned count;
};

const int kKernReadings = 2;

void readKern(Bytes kern, bool older, KernReading &reading) {
  reading.count = 0;
  const unsigned tables = std::min(u16(kern, 2), 32u);
  unsigned long at = 4;
  for (unsigned t = 0; t < tables && at + 6 <= kern.length; ++t) {
    const unsigned long length = u16(kern, at + 2);
    const unsigned coverage = u16(kern, at + 4);
    if (length <= (older ? 6u : 14u)) {
      break;
    }
    const unsigned long next = std::min(at + length, kern.length);
    const bool horizontal = older ? (coverage & ~8u) == 1
                                  : (coverage >> 8) == 0 && (coverage & 3) == 1;
    if (horizontal && at + 14 <= (older ? kern.length : next)) {
      const unsigned long first = at + 14;
      const unsigned long room = next > first ? (next - first) / 6 : 0;
      const unsigned long pairs =
          std::min(static_cast<unsigned long>(u16(kern, at + 6)), room);
      KernSubtable &subtable = reading.subtables[reading.count++];
      subtable.pairs = part(kern, first, 6 * pairs);
      subtable.inOrder = true;
      subtable.replaces = (coverage & 8) != 0;
      subtable.mostBackward = 0;
      for (unsigned long p = 0; p < pairs; ++p) {
        if (p > 0 &&
            u32(subtable.pairs, 6 * p) < u32(subtable.pairs, 6 * p - 6)) {
          subtable.inOrder = false;
        }
        const int value = static_cast<short>(u16(subtable.pairs, 6 * p + 4));
        subtable.mostBackward = std::min(subtable.mostBackward, value);
      }
    }
    at = next;
  }
}

// The kern table's value for a pair of glyphs, in font units, as
// FreeType's tt_face_get_kerning adds it up.
int kerningUnits(const KernReading &reading, unsigned left, unsigned right) {
  const unsigned long key = static_cast<unsigned long>(left) << 16 | right;
  int units = 0;
  for (unsigned t = 0; t < reading.count; ++t) {
    const KernSubtable &subtable = reading.subtables[t];
    const unsigned long pairs = subtable.pairs.length / 6;
    unsigned long found = pairs;
    unsigned long low = 0, high = pairs;
    while (subtable.inOrder && low < high) {
      const unsigned long middle = (low + high) / 2;
      const unsigned long pair = u32(subtable.pairs, 6 * middle);
      if (pair == key) {
        found = middle;
        break;
      }
      if (pair < key) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    for (unsigned long p = 0; !subtable.inOrder && p < pairs; ++p) {
      if (u32(subtable.pairs, 6 * p) == key) {
        found = p;
        break;
      }
    }
    if (found < pairs) {
      const int value = static_cast<short>(u16(subtable.pairs, 6 * found + 4));
      units = subtable.replaces ? value : units + value;
    }
  }
  return units;
}

// No pair kerns further back than this.
int mostBackwardUnits(const KernReading &reading) {
  int units = 0;
  for (unsigned t = 0; t < reading.count; ++t) {
    units += reading.subtables[t].mostBackward;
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

// What the check needs of the font, read once: its character map, its
// kern table as each FreeType release reads it, its size in font units and
// its number of glyphs.
struct FontLayout {
  CharacterMap map;
  KernReading kerning[kKernReadings];
  long unitsPerEm;
  unsigned glyphCount;
};

// SDL_ttf renders and keeps each glyph's bitmap whole, and a text's buffer
// as large as the text: a font whose glyphs span thousands of pixels takes
// gigabytes (the GP2X has 64 MB). No glyph and no text of a sound font
// comes near sixteen screens.
const long kMostPixels = 16L * kScreenWidth * kScreenHeight;

bool drawsSafely(const FontLayout &layout, u8 size, const char *text,
                 const KernReading &kerning, bool scaledDown) {
  int width = 0;
  int height = 0;
  if (TTF_SizeText(font, text, &width, &height) != 0 || width <= 0 ||
      height <= 0 || long(width) * height > kMostPixels) {
    return false;
  }
  const bool readable = layout.map.format != kUnreadable;
  int pen = 0;
  unsigned previous = 0;
  for (const char *c = text; *c != '\0'; ++c) {
    const Uint8 ch = static_cast<Uint8>(*c);
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphMetrics(font, ch, &minx, &maxx, &miny, &maxy, &advance) != 0 ||
        (long(maxx) - minx) * (long(maxy) - miny) > kMostPixels) {
      return false;
    }
    const unsigned glyph =
        readable ? glyphIndex(layout.map, layout.glyphCount, ch) : 0;
    if (c != text && layout.unitsPerEm > 0) {
      int units = 0;
      if (!readable) {
        units = mostBackwardUnits(kerning);
      } else if (previous != 0 && glyph != 0) {
        units = kerningUnits(kerning, previous, glyph);
      }
      pen += kerningPixels(units, size, layout.unitsPerEm, scaledDown);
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
  FontTables tables = readFontTables(kFontPath);
  // A WOFF file is not opened at all: its tables are out of the check's
  // sight, and Debian's FreeType leaks memory on a broken one.
  font = tables.wrapped ? NULL : TTF_OpenFont(kFontPath, size);
  if (font == NULL) {
    freeFontTables(tables);
    return;
  }
  FontLayout layout;
  layout.map = chosenMap(tables.cmap);
  for (int r = 0; r < kKernReadings; ++r) {
    readKern(tables.kern, r == 1, layout.kerning[r]);
  }
  layout.unitsPerEm = u16(tables.head, 18);
  layout.glyphCount = u16(tables.maxp, 4);
  bool safe = true;
  for (int r = 0; safe && r < kKernReadings; ++r) {
    for (int scaledDown = 0; safe && scaledDown < 2; ++scaledDown) {
      safe = drawsSafely(layout, size, kShutdownText, layout.kerning[r],
                         scaledDown != 0);
      for (size_t i = 0; safe && i < kFrameTextCount; ++i) {
        safe = drawsSafely(layout, size, kFrameTexts[i].text, layout.kerning[r],
                           scaledDown != 0);
      }
    }
  }
  freeFontTables(tables);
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
