#include "program.h"

#include "hook_log.h"
#include "hooks.h"

#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/close_range.h>
#include <linux/joystick.h>
#include <map>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;
namespace hooklog = firsttest::hooklog;
namespace hooks = firsttest::hooks;

namespace firsttest {

namespace {

std::string setting(const char *name, const char *fallback) {
  const char *value = hooks::setting(name);
  return value != nullptr ? value : fallback;
}

// An entry "NAME=value" replaces an earlier NAME, while a bare "NAME" just removes it, so a test
// can unset one of the defaults.
void setEnv(std::vector<std::string> &env, const std::string &entry) {
  std::string name = entry.substr(0, entry.find('='));
  env.erase(std::remove_if(env.begin(), env.end(),
                           [&](const std::string &e) {
                             // The comparison takes in the equals sign, so setting PATH does not
                             // drop an entry such as PATH_EXTRA=1.
                             return e.compare(0, name.size() + 1, name + "=") ==
                                    0;
                           }),
            env.end());
  if (entry.find('=') != std::string::npos) {
    env.push_back(entry);
  }
}

// Runs the program where /usr/gp2x/gp2xmenu is the menu stand-in: /usr gets
// an overlay whose upper layer is a tmpfs, in a mount namespace of its own.
// The probe only checks that such a namespace can be had.
const char *kWithMenu = R"(set -e
mkdir ns
mount -t tmpfs firsttest-ns ns
mkdir ns/upper ns/work
mount -t overlay overlay -o lowerdir=/usr,upperdir=ns/upper,workdir=ns/work /usr
mkdir -p /usr/gp2x
[ "$1" = probe ] && exit 7
cp "$FIRSTTEST_MENU_STUB" /usr/gp2x/gp2xmenu
exec "$@")";

// Root gets a mount namespace as it is; other users in a user namespace of
// their own, where the kernel allows it.
std::vector<std::string> withMenu(const std::vector<std::string> &then) {
  std::vector<std::string> prefix = {"unshare", "--mount", "--propagation",
                                     "private"};
  if (geteuid() != 0) {
    // The options go in after the first word, between "unshare" and "--mount"; mapping to root is
    // what lets an ordinary user mount inside the new namespace.
    prefix.insert(prefix.begin() + 1, {"--user", "--map-root-user"});
  }
  // The last "sh" becomes the script's $0, so the command starts at $1, which is where the script
  // looks for "probe" and what it finally executes.
  prefix.insert(prefix.end(), {"sh", "-c", kWithMenu, "sh"});
  prefix.insert(prefix.end(), then.begin(), then.end());
  return prefix;
}

int countFlips(const std::vector<std::string> &log) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [](const std::string &line) {
        return line.rfind(hooklog::kFlipPrefix, 0) == 0;
      }));
}

// The display's format, as the hooks logged it; 16-bit 5-6-5 if not logged.
SDL_Surface *displayLike(const std::vector<std::string> &log) {
  // The first line that yields all four numbers decides. The surface is 1 by 1 because just its
  // format is wanted, and the caller frees it.
  for (const std::string &line : log) {
    int bpp;
    unsigned r, g, b;
    if (sscanf(line.c_str(), "screen %d %x %x %x", &bpp, &r, &g, &b) == 4) {
      return SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, bpp, r, g, b, 0);
    }
  }
  return displayFormatSurface();
}

void putBigEndian16(std::string &data, size_t at, int value) {
  data[at] = static_cast<char>((value >> 8) & 0xff);
  data[at + 1] = static_cast<char>(value & 0xff);
}
int bigEndian16(const std::string &data, size_t at) {
  return (int(Uint8(data[at])) << 8) | int(Uint8(data[at + 1]));
}
size_t bigEndian32(const std::string &data, size_t at) {
  return size_t(bigEndian16(data, at)) << 16 |
         size_t(bigEndian16(data, at + 2));
}

// The largest power of two that is at most count, and its log: what sfnt's
// binary search fields (a table directory's, a cmap's) are made of.
std::pair<int, int> searchRange(int count) {
  int range = 1, log = 0;
  while (range * 2 <= count) {
    range *= 2;
    ++log;
  }
  return {range, log};
}

// How a fixture font differs from the build's font (Font's altered kinds).
struct FontEdit {
  int kerning = 0;           // for each adjacent pair of the texts' glyphs ...
  std::string pair = {};     // ... or only for this pair ("Sh"), if given
  int ascender = 0;          // hhea's ascender, if not 0
  int descender = 0;         // hhea's descender, if not 0
  bool zeroAdvances = false; // the texts' letters advance 0
  bool noApostrophe = false; // ' is out of the character map
  bool blankText = false;    // every character is the space, advancing 0
  int notdefBearing = 0;     // the missing-glyph box's left bearing, if not 0
  int coverage = 1;          // the kern subtable's: horizontal, format 0
  // How the kern table's counts lie: Pairs tells the truth.
  enum class Kern { Pairs, PastTheTable, ManyTiny, ZeroLength } kern = {};
  bool cmapCountPastTheTable = false;
  bool collection = false;         // in a TrueType collection
  bool woff = false;               // in a WOFF file, uncompressed
  bool noHorizontalHeader = false; // hhea renamed, so that no font has one
  int firstLettersBearing = 0;     // the texts' first letters' left bearing
  int unitsPerEm = 0;              // head's, if not 0
  bool embeddedBitmaps = false;    // a 1-bit strike at 12 ppem (EBLC, EBDT)
  int periodSquare = 0; // '.' a square of this many units a side, if not 0
  int periodSliver = 0; // '.' a sliver this many units long, if not 0
};

// EBLC and EBDT tables of one 1-bit strike at 12 ppem, with a 5 by 8 pixel
// box for each glyph, advancing 6: one index subtable (format 1) and one
// image (format 1, byte-aligned, small metrics) a glyph.
std::pair<std::string, std::string>
embeddedStrike(std::vector<unsigned> glyphs) {
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  const size_t count = glyphs.size();
  const std::string image =
      std::string("\x08\x05\x00\x08\x06", 5) + std::string(8, '\xf8');
  std::string data(4, '\0');
  putBigEndian16(data, 0, 2); // version 2.0
  const size_t array = 8 + 48;
  const size_t tablesSize = 8 * count + 16 * count;
  std::string location(array + tablesSize, '\0');
  putBigEndian16(location, 0, 2);
  putBigEndian16(location, 6, 1); // one strike
  putBigEndian16(location, 10, int(array));
  putBigEndian16(location, 14, int(tablesSize));
  putBigEndian16(location, 18, int(count));
  // Its line metrics, horizontal and vertical: ascender 9, descender -3,
  // widest 6, upright carets.
  for (size_t metrics : {size_t(24), size_t(36)}) {
    location[metrics] = 9;
    location[metrics + 1] = -3;
    location[metrics + 2] = 6;
    location[metrics + 3] = 1;
    location[metrics + 8] = 8;
  }
  putBigEndian16(location, 48, int(glyphs.front()));
  putBigEndian16(location, 50, int(glyphs.back()));
  location[52] = 12; // ppem, across and up
  location[53] = 12;
  location[54] = 1; // bits per pixel
  location[55] = 1; // horizontal metrics
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = array + 8 * i;
    const size_t subtable = 8 * count + 16 * i; // from the array's start
    putBigEndian16(location, entry, int(glyphs[i]));
    putBigEndian16(location, entry + 2, int(glyphs[i]));
    putBigEndian16(location, entry + 6, int(subtable));
    const size_t at = array + subtable;
    putBigEndian16(location, at, 1);     // index format
    putBigEndian16(location, at + 2, 1); // image format
    putBigEndian16(location, at + 6, int(data.size()));
    putBigEndian16(location, at + 14, int(image.size()));
    data += image;
  }
  return {location, data};
}

// The font with tables added: a directory anew, every table after it.
std::string withTables(const std::string &font,
                       const std::map<std::string, std::string> &added) {
  auto word = [&](size_t at) { return bigEndian32(font, at); };
  const int count = bigEndian16(font, 4);
  std::map<std::string, std::pair<std::string, std::string>> tables;
  for (int i = 0; i < count; ++i) {
    const size_t at = 12 + 16 * size_t(i);
    tables[font.substr(at, 4)] = {font.substr(at + 4, 4),
                                  font.substr(word(at + 8), word(at + 12))};
  }
  for (const auto &[tag, bytes] : added) {
    tables[tag] = {std::string(4, '\0'), bytes};
  }
  const int total = int(tables.size());
  const auto [range, log] = searchRange(total);
  std::string header = font.substr(0, 12);
  putBigEndian16(header, 4, total);
  putBigEndian16(header, 6, 16 * range);
  putBigEndian16(header, 8, log);
  putBigEndian16(header, 10, 16 * (total - range));
  std::string directory, data;
  const size_t start = 12 + 16 * size_t(total);
  for (auto &[tag, table] : tables) {
    const size_t offset = start + data.size();
    std::string entry = tag + table.first + std::string(8, '\0');
    putBigEndian16(entry, 8, int(offset >> 16));
    putBigEndian16(entry, 10, int(offset & 0xffff));
    putBigEndian16(entry, 12, int(table.second.size() >> 16));
    putBigEndian16(entry, 14, int(table.second.size() & 0xffff));
    directory += entry;
    data += table.second;
    data.resize((data.size() + 3) & ~size_t(3), '\0');
  }
  return header + directory + data;
}

// Font::Bitmap, as BDF's text.
std::string bitmapFont() {
  std::string bdf = "STARTFONT 2.1\n"
                    "FONT -misc-fixture-medium-r-normal--13-120-75-75-c-80-"
                    "iso10646-1\n"
                    "SIZE 12 75 75\nFONTBOUNDINGBOX 8 13 0 -2\n"
                    "STARTPROPERTIES 4\nFONT_ASCENT 11\nFONT_DESCENT 2\n"
                    "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
                    "ENDPROPERTIES\nCHARS 95\n";
  // Codes 32 to 126 are the 95 glyphs that CHARS announces. Each is a solid box, 13 rows of FF for
  // a width of 8, matching its BBX line.
  for (int c = 32; c < 127; ++c) {
    bdf += "STARTCHAR U+" + std::to_string(c) + "\nENCODING " +
           std::to_string(c) +
           "\nSWIDTH 615 0\nDWIDTH 8 0\nBBX 8 13 0 -2\nBITMAP\n";
    for (int row = 0; row < 13; ++row) {
      bdf += "FF\n";
    }
    bdf += "ENDCHAR\n";
  }
  return bdf + "ENDFONT\n";
}

FontEdit fontEdit(Font font) {
  switch (font) {
  case Font::UnsafeKerning:
    return {.kerning = -32768, .ascender = 200};
  case Font::BackwardKerning:
    return {.kerning = -32768};
  case Font::LowAscender:
    return {.ascender = 200};
  case Font::SmallBackwardKerning:
    return {.kerning = -5000, .pair = "Sh", .ascender = 200};
  case Font::SmallBackwardKerningOnly:
    return {.kerning = -5000, .pair = "Sh"};
  case Font::SecondTextKernedBack:
    return {.kerning = -12000, .pair = "ss", .ascender = 200};
  case Font::OrdinaryKerningLowAscender:
    return {.kerning = -100, .pair = "Sh", .ascender = 200};
  case Font::ForwardKerningLowAscender:
    return {.kerning = 400, .ascender = 200};
  case Font::NegativeLineHeight:
    return {.ascender = -3000};
  case Font::BlankTexts:
    return {.blankText = true};
  case Font::NoLineHeight:
    // An ascent of -9 pixels and a descent of -8 at 12 points.
    return {.ascender = -1536, .descender = -1400};
  case Font::ZeroAdvancesNoApostrophe:
    return {.ascender = 200,
            .zeroAdvances = true,
            .noApostrophe = true,
            .notdefBearing = -300};
  case Font::ZeroAdvances:
    return {.zeroAdvances = true};
  case Font::NoApostrophe:
    return {.noApostrophe = true};
  case Font::KernCountsPastTheTable:
    return {.kerning = -100, .kern = FontEdit::Kern::PastTheTable};
  case Font::ManyTinyKernSubtables:
    return {.kerning = -100, .kern = FontEdit::Kern::ManyTiny};
  case Font::ZeroLengthKernSubtable:
    return {.kerning = -100, .kern = FontEdit::Kern::ZeroLength};
  case Font::CmapCountPastTheTable:
    return {.cmapCountPastTheTable = true};
  case Font::CollectionWithAFontOutsideTheFile:
    return {.collection = true};
  case Font::CrossStreamUnsafeKerning:
    return {.kerning = -32768, .ascender = 200, .coverage = 5};
  case Font::WoffUnsafeKerning:
    return {.kerning = -32768, .ascender = 200, .woff = true};
  case Font::WoffInstalled:
    return {.woff = true};
  case Font::WoffWithoutHorizontalHeader:
    return {.woff = true, .noHorizontalHeader = true};
  case Font::FirstGlyphsLeftOfTheirOrigin:
    return {.ascender = 200, .firstLettersBearing = -300};
  case Font::SmallBackwardKerningToTheTopRow:
    // The glyphs moved left reach 9 pixels up; 1500 units make an ascent of
    // 9 pixels at 12 points, 1650 one of 10.
    return {.kerning = -5000, .pair = "Sh", .ascender = 1500};
  case Font::SmallBackwardKerningBelowTheTopRow:
    return {.kerning = -5000, .pair = "Sh", .ascender = 1650};
  case Font::SmallBackwardKerningAboveTheBuffer:
    return {
        .kerning = -5000, .pair = "Sh", .ascender = -300, .descender = -3000};
  case Font::HugeGlyphs:
    return {.unitsPerEm = 16};
  case Font::OneHugeGlyph:
    // At 256 units to the em the glyphs are 8 times their size; the square
    // of 30000 units is 1406 pixels a side at 12 points.
    return {.ascender = 10, .unitsPerEm = 256, .periodSquare = 30000};
  case Font::UnrenderableGlyph:
    // 60000 units are 2812 pixels at 12 points; the sliver rises 20 units,
    // about a pixel, over its length.
    return {.ascender = 10, .unitsPerEm = 256, .periodSliver = 60000};
  case Font::EmbeddedBitmaps:
    return {.embeddedBitmaps = true};
  default:
    throw std::logic_error("not an altered font");
  }
}

// The build's font, changed in place where a table keeps its size (kern,
// hhea, hmtx); a new character map goes at the end of the file.
std::string alteredFont(const FontEdit &edit) {
  std::string font = readFile(fontPath());
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 ||
      FT_New_Face(library, fontPath().c_str(), 0, &face) != 0) {
    throw std::runtime_error("FreeType cannot open " + fontPath());
  }
  auto glyph = [&](char c) {
    return FT_Get_Char_Index(face, static_cast<unsigned char>(c));
  };
  std::vector<std::pair<unsigned, unsigned>> pairs;
  std::vector<unsigned> letters;
  std::vector<Text> texts = frameTexts(Target::Handheld);
  for (const std::vector<Text> &more :
       {frameTexts(Target::Desktop), shutdownTexts()}) {
    texts.insert(texts.end(), more.begin(), more.end());
  }
  std::vector<unsigned> firstLetters, everyGlyph;
  for (const Text &text : texts) {
    firstLetters.push_back(glyph(text.text[0]));
    for (char c : text.text) {
      everyGlyph.push_back(glyph(c));
    }
    for (size_t i = 0; i < text.text.size(); ++i) {
      if (text.text[i] != ' ' && text.text[i] != '\'') {
        letters.push_back(glyph(text.text[i]));
      }
      if (i + 1 < text.text.size() && edit.pair.empty()) {
        pairs.emplace_back(glyph(text.text[i]), glyph(text.text[i + 1]));
      }
    }
  }
  if (!edit.pair.empty()) {
    pairs.emplace_back(glyph(edit.pair[0]), glyph(edit.pair[1]));
  }
  std::vector<std::pair<FT_ULong, FT_UInt>> characters;
  const FT_UInt space = glyph(' ');
  FT_UInt index;
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
       code = FT_Get_Next_Char(face, code, &index)) {
    if (code < 0xffff && !(edit.noApostrophe && code == '\'')) {
      characters.emplace_back(code, edit.blankText ? space : index);
    }
  }
  const size_t period = glyph('.');
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

  auto word = [&](size_t at) { return bigEndian32(font, at); };
  auto half = [&](size_t at) { return bigEndian16(font, at); };
  auto entry = [&](const char *tag) -> size_t {
    for (int i = 0; i < half(4); ++i) {
      if (font.compare(12 + 16 * size_t(i), 4, tag) == 0) {
        return 12 + 16 * size_t(i);
      }
    }
    throw std::runtime_error(std::string("the font has no ") + tag + " table");
  };
  auto table = [&](const char *tag) { return word(entry(tag) + 8); };
  // A table anew, at the end of the file.
  auto moveToEnd = [&](const char *tag, const std::string &bytes) {
    font.resize((font.size() + 3) & ~size_t(3), '\0');
    const size_t at = entry(tag), offset = font.size();
    font += bytes;
    putBigEndian16(font, at + 8, int(offset >> 16));
    putBigEndian16(font, at + 10, int(offset & 0xffff));
    putBigEndian16(font, at + 12, int(bytes.size() >> 16));
    putBigEndian16(font, at + 14, int(bytes.size() & 0xffff));
  };

  if (edit.kerning != 0) {
    size_t kern = table("kern"), kernLength = word(entry("kern") + 12);
    size_t needed = 4 + 14 + 6 * pairs.size();
    if (needed > kernLength) {
      throw std::runtime_error("the font's kern table is too small");
    }
    std::string kerning(kernLength, '\0');
    putBigEndian16(kerning, 2, 1); // one subtable
    putBigEndian16(kerning, 6, int(needed - 4));
    putBigEndian16(kerning, 8, edit.coverage);
    putBigEndian16(kerning, 10, int(pairs.size()));
    switch (edit.kern) {
    case FontEdit::Kern::Pairs:
      break;
    case FontEdit::Kern::PastTheTable:
      putBigEndian16(kerning, 2, 0xffff);
      putBigEndian16(kerning, 6, 0xffff);
      putBigEndian16(kerning, 10, 0xffff);
      break;
    case FontEdit::Kern::ManyTiny:
      pairs.clear();
      kerning.assign(0x10000, '\0'); // a table of its own, of 64 KiB
      putBigEndian16(kerning, 2, 0xffff);
      for (size_t at = 4; at + 8 <= kerning.size(); at += 8) {
        putBigEndian16(kerning, at + 2, 8);      // length
        putBigEndian16(kerning, at + 4, 1);      // coverage
        putBigEndian16(kerning, at + 6, 0xffff); // pairs
      }
      break;
    case FontEdit::Kern::ZeroLength:
      pairs.clear();
      putBigEndian16(kerning, 2, 0xffff);
      putBigEndian16(kerning, 6, 0);
      putBigEndian16(kerning, 10, 0xffff);
      break;
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
      size_t at = 18 + 6 * i;
      putBigEndian16(kerning, at, int(pairs[i].first));
      putBigEndian16(kerning, at + 2, int(pairs[i].second));
      putBigEndian16(kerning, at + 4, edit.kerning);
    }
    if (kerning.size() == kernLength) {
      font.replace(kern, kernLength, kerning);
    } else {
      moveToEnd("kern", kerning);
    }
  }
  if (edit.ascender != 0) {
    putBigEndian16(font, table("hhea") + 4, edit.ascender);
  }
  if (edit.descender != 0) {
    putBigEndian16(font, table("hhea") + 6, edit.descender);
  }
  const size_t hmtx = table("hmtx");
  const unsigned metrics = unsigned(half(table("hhea") + 34));
  if (edit.zeroAdvances) {
    for (unsigned letter : letters) {
      if (letter < metrics) {
        putBigEndian16(font, hmtx + size_t(4) * letter, 0);
      }
    }
  }
  if (edit.notdefBearing != 0) {
    putBigEndian16(font, hmtx + 2, edit.notdefBearing);
  }
  if (edit.blankText && space < metrics) {
    putBigEndian16(font, hmtx + size_t(4) * space, 0);
  }
  for (unsigned letter : firstLetters) {
    if (edit.firstLettersBearing != 0 && letter < metrics) {
      putBigEndian16(font, hmtx + size_t(4) * letter + 2,
                     edit.firstLettersBearing);
    }
  }
  if (edit.noApostrophe || edit.blankText) {
    // A format 4 map with a segment for each character, for both Unicode
    // encodings.
    const size_t segments = characters.size() + 1;
    std::string map(4 + 2 * 8 + 16 + 8 * segments, '\0');
    putBigEndian16(map, 2, 2);
    for (int i = 0; i < 2; ++i) {
      putBigEndian16(map, 4 + 8 * i, i == 0 ? 0 : 3); // platform
      putBigEndian16(map, 6 + 8 * i, i == 0 ? 3 : 1); // encoding
      putBigEndian16(map, 10 + 8 * i, 20);            // offset
    }
    const size_t at = 20;
    const auto [range, log] = searchRange(int(segments));
    putBigEndian16(map, at, 4);
    putBigEndian16(map, at + 2, int(16 + 8 * segments));
    putBigEndian16(map, at + 6, int(2 * segments));
    putBigEndian16(map, at + 8, 2 * range);
    putBigEndian16(map, at + 10, log);
    putBigEndian16(map, at + 12, int(2 * segments) - 2 * range);
    characters.emplace_back(0xffff, 0); // the map's last segment
    for (size_t i = 0; i < segments; ++i) {
      const int code = int(characters[i].first);
      const int delta =
          i + 1 == segments ? 1 : (int(characters[i].second) - code) & 0xffff;
      putBigEndian16(map, at + 14 + 2 * i, code);                 // end
      putBigEndian16(map, at + 16 + 2 * segments + 2 * i, code);  // start
      putBigEndian16(map, at + 16 + 4 * segments + 2 * i, delta); // delta
    }
    moveToEnd("cmap", map);
  }
  if (edit.unitsPerEm != 0) {
    putBigEndian16(font, table("head") + 18, edit.unitsPerEm);
  }
  if (edit.periodSquare != 0 || edit.periodSliver != 0) {
    // One contour of on-curve points, each a long x and y delta from the
    // last, written over the glyph's own outline where that is as long.
    const size_t loca = table("loca"), glyf = table("glyf");
    const bool longOffsets = half(table("head") + 50) != 0;
    auto offset = [&](size_t g) {
      return longOffsets ? word(loca + 4 * g) : 2 * size_t(half(loca + 2 * g));
    };
    // Clockwise: a square, or a sliver along its length in two halves each
    // way, as (x, y) deltas.
    const int side = edit.periodSquare, halfLength = edit.periodSliver / 2;
    const std::vector<int> deltas =
        side != 0 ? std::vector<int>{0, 0, 0, side, side, 0, 0, -side}
                  : std::vector<int>{0,          0,  0, 20,  halfLength,  10,
                                     halfLength, 10, 0, -20, -halfLength, -10};
    const size_t points = deltas.size() / 2;
    const int width = side != 0 ? side : 2 * halfLength;
    const int height = side != 0 ? side : 40;
    std::string outline(10 + 2 + 2 + points + 4 * points, '\0');
    const int header[] = {1, 0, 0, width, height, int(points) - 1, 0};
    for (size_t i = 0; i < 7; ++i) {
      putBigEndian16(outline, 2 * i, header[i]);
    }
    outline.replace(14, points, points, '\x01'); // on the curve, long x and y
    for (size_t i = 0; i < points; ++i) {
      putBigEndian16(outline, 14 + points + 2 * i, deltas[2 * i]);
      putBigEndian16(outline, 14 + 3 * points + 2 * i, deltas[2 * i + 1]);
    }
    if (offset(period + 1) - offset(period) < outline.size()) {
      throw std::runtime_error("the font's '.' is too short to be replaced");
    }
    font.replace(glyf + offset(period), outline.size(), outline);
  }
  if (edit.embeddedBitmaps) {
    auto [location, data] = embeddedStrike(everyGlyph);
    font = withTables(font, {{"EBLC", location}, {"EBDT", data}});
  }
  if (edit.cmapCountPastTheTable) {
    putBigEndian16(font, table("cmap") + 2, 0xffff);
  }
  if (edit.collection) {
    // A collection's header, then the font with its tables' offsets moved
    // past it.
    const size_t header = 20;
    for (int i = 0; i < half(4); ++i) {
      const size_t offset = 12 + 16 * size_t(i) + 8;
      const size_t moved = word(offset) + header;
      putBigEndian16(font, offset, int(moved >> 16));
      putBigEndian16(font, offset + 2, int(moved & 0xffff));
    }
    std::string collection(header, '\0');
    collection.replace(0, 4, "ttcf");
    putBigEndian16(collection, 4, 1);       // version 1.0
    putBigEndian16(collection, 10, 2);      // two fonts
    putBigEndian16(collection, 14, header); // the first here
    putBigEndian16(collection, 16, 0xffff); // the second far past the end
    font = collection + font;
  }
  if (edit.noHorizontalHeader) {
    // "hhez" sorts where "hhea" did, before "hmtx".
    for (int i = 0; i < half(4); ++i) {
      if (font.compare(12 + 16 * size_t(i), 4, "hhea") == 0) {
        font[12 + 16 * size_t(i) + 3] = 'z';
      }
    }
  }
  if (edit.woff) {
    // WOFF's header and directory, then each table as it is, 4-byte
    // aligned.
    const int tables = half(4);
    size_t sfntSize = 12 + 16 * size_t(tables);
    std::string data;
    std::string directory;
    const size_t start = 44 + 20 * size_t(tables);
    for (int i = 0; i < tables; ++i) {
      const size_t at = 12 + 16 * size_t(i);
      const size_t offset = word(at + 8), length = word(at + 12);
      std::string entry(20, '\0');
      entry.replace(0, 4, font, at, 4); // tag
      const size_t moved = start + data.size();
      putBigEndian16(entry, 4, int(moved >> 16));
      putBigEndian16(entry, 6, int(moved & 0xffff));
      for (size_t field : {size_t(8), size_t(12)}) { // compressed, original
        putBigEndian16(entry, field, int(length >> 16));
        putBigEndian16(entry, field + 2, int(length & 0xffff));
      }
      entry.replace(16, 4, font, at + 4, 4); // checksum
      directory += entry;
      data += font.substr(offset, length);
      data.resize((data.size() + 3) & ~size_t(3), '\0');
      sfntSize += (length + 3) & ~size_t(3);
    }
    std::string header(44, '\0');
    header.replace(0, 4, "wOFF");
    header.replace(4, 4, font, 0, 4); // the font's own version
    const size_t total = start + data.size();
    putBigEndian16(header, 8, int(total >> 16));
    putBigEndian16(header, 10, int(total & 0xffff));
    putBigEndian16(header, 12, tables);
    putBigEndian16(header, 16, int(sfntSize >> 16));
    putBigEndian16(header, 18, int(sfntSize & 0xffff));
    putBigEndian16(header, 20, 1); // version 1.0
    font = header + directory + data;
  }
  return font;
}

TTF_Font *testFont() {
  // Opened at the first call and kept until the process ends. The reference frames match the
  // program's just as long as file and size are the same as the program uses.
  static TTF_Font *font = [] {
    TTF_Init();
    TTF_Font *opened = TTF_OpenFont(fontPath().c_str(), 12);
    if (opened == nullptr) {
      throw std::runtime_error("cannot open " + fontPath());
    }
    return opened;
  }();
  return font;
}

} // namespace

std::string fixtureFont(Font font) { return alteredFont(fontEdit(font)); }

const char *targetName(Target target) {
  return target == Target::Handheld ? "handheld" : "desktop";
}

std::string unknownVideoDriverError() {
  return onSdl12Compat() ? "no-such-driver not available"
                         : "No available video device";
}

void PrintTo(Target target, std::ostream *out) { *out << targetName(target); }

std::string readFile(const std::string &path) {
  // A file that cannot be opened gives an empty string, not an error. waitForFlips and finish rely
  // on this, since the hook log or the menu record may not exist.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  // The newline that ends a text adds no empty line, while a last line without one is still
  // returned, so a log read during a run can end in a partly written line.
  for (std::string line; std::getline(in, line);) {
    result.push_back(line);
  }
  return result;
}

std::string commandOutput(const std::string &command) {
  std::string text;
  // A command that cannot be started gives an empty text, and the exit status is dropped. Standard
  // error is not captured.
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
      text += buffer;
    }
    pclose(pipe);
  }
  return text;
}

// Where the programs and the hooks were built; the ARM run points these at
// its own build.
std::string programPath(Target target) {
  return setting("FIRSTTEST_PROGRAM_DIR", FIRSTTEST_PROGRAM_DIR) + "/" +
         (target == Target::Handheld ? "firsttest" : "firsttest-desktop");
}

std::vector<std::string> launched(const std::string &program) {
  std::string hooks = setting("FIRSTTEST_HOOKS", FIRSTTEST_HOOKS);
  const char *launcher = hooks::setting("FIRSTTEST_LAUNCHER");
  if (launcher != nullptr) {
    // A launcher gets the hooks' path as its first argument and has to load them itself.
    return {launcher, hooks, program};
  }
  // The variable is set through env right before the program, so the wrappers put in front, such
  // as unshare and its shell, run without the hooks.
  return {"env", "LD_PRELOAD=" + hooks, program};
}

std::string fontPath() {
  return setting("FIRSTTEST_PROGRAM_DIR", FIRSTTEST_PROGRAM_DIR) +
         "/data/arial.ttf";
}

std::string toolPath(const char *name) {
  return std::string(FIRSTTEST_TOOLS_DIR) + "/" + name;
}

// Takes ownership of the surface, which is freed with SDL_FreeSurface.
Frame::Frame(SDL_Surface *surface, std::string name)
    : surface_(surface, SDL_FreeSurface), name_(std::move(name)) {}

// Returns the raw value in the frame's own format, to be compared with map() or with a frame of
// the same format. Rows are found by pitch, as a row may be padded beyond its pixels. The
// coordinates are not checked.
Uint32 Frame::pixel(int x, int y) const {
  const SDL_Surface *s = surface_.get();
  const Uint8 *row =
      static_cast<const Uint8 *>(s->pixels) + std::ptrdiff_t{y} * s->pitch;
  switch (s->format->BytesPerPixel) {
  case 2:
    return reinterpret_cast<const Uint16 *>(row)[x];
  case 4:
    return reinterpret_cast<const Uint32 *>(row)[x];
  default:
    throw std::runtime_error("unexpected display depth");
  }
}

Uint32 Frame::map(Uint8 r, Uint8 g, Uint8 b) const {
  return SDL_MapRGB(surface_->format, r, g, b);
}

std::string Frame::rgb(int x, int y) const {
  Uint8 r, g, b;
  SDL_GetRGB(pixel(x, y), surface_->format, &r, &g, &b);
  std::ostringstream out;
  out << "(" << int(r) << ", " << int(g) << ", " << int(b) << ")";
  return out.str();
}

int Result::flips() const { return countFlips(log); }

pid_t Result::pid() const {
  for (const std::string &line : log) {
    size_t at = line.find(" pid=");
    if (line.rfind("SDL_Init ", 0) == 0 && at != std::string::npos) {
      // Skips the 5 characters of " pid=" and reads the digits after them. The first SDL_Init line
      // counts; a log without one gives -1.
      return atoi(line.c_str() + at + 5);
    }
  }
  return -1;
}

std::string Result::sdlVersion() const {
  for (const std::string &line : log) {
    if (line.rfind("SDL 1.", 0) == 0) {
      return line.substr(4);
    }
  }
  return "";
}

std::vector<Result::Mark> Result::marks() const {
  std::vector<Mark> found;
  for (const std::string &line : log) {
    Mark mark;
    if (sscanf(line.c_str(), hooklog::kMarkFormat, &mark.flip, &mark.time,
               &mark.rss, &mark.hwm) == 4) {
      found.push_back(mark);
    }
  }
  return found;
}

// Matches a whole line exactly, unlike calls(), which matches beginnings.
bool Result::logged(const std::string &line) const {
  return std::find(log.begin(), log.end(), line) != log.end();
}

std::vector<std::string>
Result::calls(const std::vector<std::string> &prefixes) const {
  std::vector<std::string> result;
  for (const std::string &line : log) {
    for (const std::string &prefix : prefixes) {
      if (line.rfind(prefix, 0) == 0) {
        result.push_back(line);
        // Keeps a line that fits several prefixes from being listed twice. The result is in the
        // order of the log, not of the prefixes.
        break;
      }
    }
  }
  return result;
}

std::string Result::summary() const {
  std::ostringstream out;
  out << "status " << status << (timedOut ? " (killed: it hung)" : "") << ", "
      << flips() << " flips, standard error \"" << err << "\"";
  return out.str();
}

Process::Process(const Options &options) : options_(options) {
  std::string pattern =
      (fs::temp_directory_path() /
       (std::string("firsttest-") + targetName(options.target) + "-XXXXXX"))
          .string();
  // mkdtemp writes the chosen name over the Xs, so it needs the string's own buffer.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
  }
  dir_ = pattern;
  fs::create_directory(dir_ + "/frames");
  std::string cwd = dir_;
  if (!options.cwd.empty()) {
    cwd += "/" + options.cwd;
    fs::create_directories(cwd);
  }
  // Font::Missing leaves out the data folder too, not just the file in it.
  if (options.font != Font::Missing) {
    fs::create_directory(cwd + "/data");
  }
  std::string font = cwd + "/data/arial.ttf";
  switch (options.font) {
  case Font::Installed:
    // A link spares a copy for each run, and the program reads the very file that testFont opens.
    fs::create_symlink(fontPath(), font);
    break;
  case Font::Missing:
    break;
  case Font::Empty:
    std::ofstream(font, std::ios::binary).flush();
    break;
  case Font::Truncated:
    std::ofstream(font, std::ios::binary)
        << readFile(fontPath()).substr(0, 4096);
    break;
  case Font::NotAFont:
    std::ofstream(font) << "This is not a TrueType font.\n";
    break;
  case Font::Directory:
    fs::create_directory(font);
    break;
  case Font::DevNull:
    fs::create_symlink("/dev/null", font);
    break;
  case Font::Bitmap:
    std::ofstream(font) << bitmapFont();
    break;
  default:
    std::ofstream(font, std::ios::binary)
        << alteredFont(fontEdit(options.font));
    break;
  }

  // The environment is built from nothing rather than inherited, so settings of the machine do not
  // change a run. The dummy drivers let it work without a display or sound.
  std::vector<std::string> env = {
      "PATH=" + setting("PATH", "/usr/bin:/bin"),
      "HOME=" + setting("HOME", "/"),
      "SDL_VIDEODRIVER=dummy",
      "SDL_AUDIODRIVER=dummy",
      "FIRSTTEST_HOOK_LOG=" + dir_ + "/hooks.log",
      "FIRSTTEST_MENU_RECORD=" + dir_ + "/menu.txt",
  };
  // What chooses the SDL library and steers the sanitizers goes through.
  for (const char *name :
       {"LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (getenv(name) != nullptr) {
      env.push_back(std::string(name) + "=" + getenv(name));
    }
  }
  if (options.frames) {
    env.push_back("FIRSTTEST_HOOK_FRAMES=" + dir_ + "/frames");
  }
  if (!options.events.empty()) {
    env.push_back("FIRSTTEST_HOOK_EVENTS=" + options.events);
  }
  if (options.menu) {
    env.push_back("FIRSTTEST_MENU_STUB=" + toolPath("menu_stub"));
    env.push_back("FIRSTTEST_MENU_MARK=kept");
  }
  // These come last, so a test can override or unset anything set above.
  for (const std::string &entry : options.env) {
    setEnv(env, entry);
  }

  // The command line grows from the inside out: the program with its hooks, then the signal set-up
  // in front of it, then the namespace in front of both. Each wrapper runs the words after its
  // own, so the arguments appended at the end reach the program.
  std::vector<std::string> argv = options.command.empty()
                                      ? launched(programPath(options.target))
                                      : options.command;
  // Blocked and ignored as a launcher leaves them: right before the
  // program, after the namespace's shell, which clears the blocked signals.
  if (!options.blockedSignals.empty() || !options.ignoredSignals.empty()) {
    auto list = [](const std::vector<int> &signals) {
      std::string numbers;
      for (int signal : signals) {
        numbers += (numbers.empty() ? "" : ",") + std::to_string(signal);
      }
      // A dash stands for an empty list, so the argument is still there to be read in its place.
      return numbers.empty() ? std::string("-") : numbers;
    };
    argv.insert(argv.begin(),
                {toolPath("start_with_signals"), list(options.blockedSignals),
                 list(options.ignoredSignals)});
  }
  if (options.menu) {
    argv = withMenu(argv);
  }
  argv.insert(argv.end(), options.args.begin(), options.args.end());

  // These arrays point into the strings of argv and env, which must not be changed or destroyed
  // before the exec.
  std::vector<char *> cargv, cenv;
  for (std::string &word : argv) {
    cargv.push_back(word.data());
  }
  cargv.push_back(nullptr);
  for (std::string &entry : env) {
    cenv.push_back(entry.data());
  }
  cenv.push_back(nullptr);

  // Not stderr.txt and stdout.txt: those are the names SDL's Windows shim
  // gives its own files.
  std::string err = dir_ + "/run.stderr", out = dir_ + "/run.stdout";
  fflush(nullptr); // or the child would write out our buffered output too
  pid_ = fork();
  if (pid_ == 0) {
    // The child leads a process group of its own, so a kill of -pid_ also reaches whatever the
    // program or its wrappers have started.
    setpgid(0, 0);
    // rmdir takes only an empty folder, so deletedCwd needs a cwd of its own and Font::Missing;
    // otherwise the run ends with 126.
    if (chdir(cwd.c_str()) != 0 ||
        (options.deletedCwd && rmdir(cwd.c_str()) != 0) ||
        freopen("/dev/null", "r", stdin) == nullptr ||
        freopen(out.c_str(), "w", stdout) == nullptr ||
        freopen(err.c_str(), "w", stderr) == nullptr) {
      _exit(126);
    }
    if (options.closedStderr) {
      close(2);
    }
    // With the read end closed, writing to standard error fails as on a pipe whose reader has
    // gone. The write end is copied to 2 before the original is closed.
    int ends[2];
    if (options.brokenPipeStderr &&
        (pipe(ends) != 0 || dup2(ends[1], 2) != 2 || close(ends[0]) != 0 ||
         close(ends[1]) != 0)) {
      _exit(126);
    }
    // It starts with the standard streams only, whatever this process was
    // handed.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // execvp has no environment argument and takes both the variables and the PATH it searches
    // from here.
    environ = cenv.data();
    execvp(cargv[0], cargv.data());
    // A command that could not be started gives 127; 126 above means that the set-up failed.
    _exit(127);
  }
  if (pid_ < 0) {
    throw std::runtime_error("fork: " + std::string(strerror(errno)));
  }
}

Process::~Process() {
  // A status of -1 means that the child has not been reaped. After that the number may belong to
  // another process, so it must not be killed.
  if (pid_ > 0 && status_ == -1) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (getenv("FIRSTTEST_KEEP_RUNS") == nullptr) {
    // The error code keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

// Reaps the child the first time it is found ended and keeps the raw wait status, so later calls
// answer without asking the system again.
bool Process::running() {
  if (status_ != -1) {
    return false;
  }
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

bool Process::waitForFlips(int count, int seconds) {
  // Looks about every 10 ms, so 5 seconds are 500 looks, and each reads the whole log again. If
  // the program ends first the answer is false, even if the count was reached since the last look.
  for (int i = 0; i < seconds * 100 && running(); ++i) {
    if (countFlips(lines(readFile(dir_ + "/hooks.log"))) >= count) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool Process::waitForOpenFile(const std::string &ending, int seconds) {
  std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
  for (int i = 0; i < seconds * 100 && running(); ++i) {
    std::error_code error;
    // Descriptors can close while they are being listed. The error code turns that into an empty
    // path or an ended loop instead of an exception.
    for (const auto &entry : fs::directory_iterator(fds, error)) {
      std::string target = fs::read_symlink(entry.path(), error).string();
      if (target.size() >= ending.size() &&
          target.compare(target.size() - ending.size(), ending.size(),
                         ending) == 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

Result Process::finish() {
  Result result;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::seconds(options_.timeoutSeconds);
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // Kills the whole group, then waits for the child. That stores the status, so running() and
      // the destructor know it is reaped.
      kill(-pid_, SIGKILL);
      result.timedOut = true;
      waitpid(pid_, &status_, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A death by signal is given as a shell gives it: SIGSEGV, 11, becomes 139, and the kill at the
  // deadline 137.
  result.status =
      WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  result.dir = dir_;
  result.err = readFile(dir_ + "/run.stderr");
  result.out = readFile(dir_ + "/run.stdout");
  for (const auto &entry : fs::directory_iterator(dir_)) {
    result.files.push_back(entry.path().filename().string());
  }
  result.log = lines(readFile(dir_ + "/hooks.log"));
  result.menu = readFile(dir_ + "/menu.txt");

  std::vector<fs::path> bitmaps;
  for (const auto &entry : fs::directory_iterator(dir_ + "/frames")) {
    bitmaps.push_back(entry.path());
  }
  // A directory is listed in no particular order. Sorting by file name gives the order in which
  // tests index the frames.
  std::sort(bitmaps.begin(), bitmaps.end());
  SDL_Surface *like = displayLike(result.log);
  for (const fs::path &path : bitmaps) {
    SDL_Surface *loaded = SDL_LoadBMP(path.c_str());
    if (loaded == nullptr) {
      throw std::runtime_error("cannot read " + path.string());
    }
    // Converting to the display's format makes pixel() give values like those the display held,
    // whatever depth the bitmap was saved in. The Frame owns the converted surface; the loaded one
    // is freed here.
    result.frames.emplace_back(
        SDL_ConvertSurface(loaded, like->format, SDL_SWSURFACE),
        path.filename().string());
    SDL_FreeSurface(loaded);
  }
  SDL_FreeSurface(like);
  return result;
}

// The Process is destroyed on return and normally removes its folder, so a Result carries copies
// of the contents and its dir may no longer exist.
Result run(const Options &options) { return Process(options).finish(); }

bool menuStubCanRun() {
  static const bool available = [] {
    Options probe{Target::Handheld};
    probe.command = {"probe"};
    probe.menu = true;
    return run(probe).status == 7;
  }();
  return available;
}

std::string startedMenu(pid_t pid, const std::string &background,
                        const std::vector<int> &ignoredAtStart) {
  std::string ignored;
  bool sigpipeIgnored = false;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    // Ignored signals stay ignored across exec, so those that this test process ignores are
    // expected in the menu too, along with those the test asked for.
    if (action.sa_handler == SIG_IGN ||
        std::find(ignoredAtStart.begin(), ignoredAtStart.end(), signal) !=
            ignoredAtStart.end()) {
      ignored += (ignored.empty() ? "" : ",") + std::to_string(signal);
      sigpipeIgnored = sigpipeIgnored || signal == SIGPIPE;
    }
  }
  return "pid=" + std::to_string(pid) +
         "\ncwd=/usr/gp2x\nargc=1\nargv[0]=/usr/gp2x/gp2xmenu\nmark=kept\n"
         "background=" +
         background + "\nsigpipe=" + (sigpipeIgnored ? "ignored" : "default") +
         "\nignored=" + ignored + "\npending=\nfiles=0,1,2\n";
}

PipeJoystick::PipeJoystick() {
  path_ = ::testing::TempDir() + "firsttest-js-" + std::to_string(getpid());
  // mkfifo fails on a path that exists, as one left by an earlier process with the same number
  // would.
  unlink(path_.c_str());
  mkfifo(path_.c_str(), 0600);
  // Opening a FIFO for both reading and writing does not wait for the other side, and the write
  // end held here keeps the program from reading an end of file between events.
  fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
}

PipeJoystick::~PipeJoystick() {
  close(fd_);
  unlink(path_.c_str());
}

std::vector<std::string> PipeJoystick::env() const {
  return {"SDL_JOYSTICK_DEVICE=" + path_, "FIRSTTEST_HOOK_BUTTONS=19"};
}

void PipeJoystick::button(int number, bool pressed) {
  js_event event = {};
  event.type = JS_EVENT_BUTTON;
  event.number = static_cast<__u8>(number);
  event.value = pressed ? 1 : 0;
  // A whole event goes out in one write, so the program cannot read half of one.
  ASSERT_EQ(write(fd_, &event, sizeof event), ssize_t(sizeof event));
}

std::vector<Text> frameTexts(Target target) {
  if (target == Target::Handheld) {
    return {{"First test program.", 10, 10, 0, 0, 0},
            {"Press start to exit", 10, 30, 0, 0, 0}};
  }
  // Order matters: expectedFrame draws from first to last, so each white line has to follow the
  // black copy that lies one pixel down and right of it.
  return {{"Quillane's Test Program.", 10, 10, 0, 0, 0},
          {"Quillane's Test Program.", 9, 9, 255, 255, 255},
          {"Press CTRL-C to exit", 10, 30, 0, 0, 0},
          {"Press CTRL-C to exit", 9, 29, 255, 255, 255}};
}

std::vector<Text> shutdownTexts() {
  return {{"Shutting down...", 10, 10, 0, 0, 0}};
}

Frame expectedFrame(const Frame &like, Uint8 r, Uint8 g, Uint8 b,
                    const std::vector<Text> &texts) {
  const SDL_PixelFormat *format = like.surface()->format;
  // The masks are those of the given frame, so equal colours have equal raw values in both. The
  // alpha mask is 0.
  SDL_Surface *surface = SDL_CreateRGBSurface(
      SDL_SWSURFACE, like.width(), like.height(), format->BitsPerPixel,
      format->Rmask, format->Gmask, format->Bmask, 0);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b));
  for (const Text &text : texts) {
    SDL_Color colour = {text.r, text.g, text.b, 0};
    SDL_Surface *rendered =
        TTF_RenderText_Blended(testFont(), text.text.c_str(), colour);
    // No surface comes back when there is nothing to draw, as for an empty text, and the
    // background then stays as it is.
    if (rendered != nullptr) {
      SDL_Rect at = {static_cast<Sint16>(text.x), static_cast<Sint16>(text.y),
                     0, 0};
      SDL_BlitSurface(rendered, nullptr, surface, &at);
      SDL_FreeSurface(rendered);
    }
  }
  return Frame(surface, "expected");
}

::testing::AssertionResult sameFrame(const Frame &actual,
                                     const Frame &expected) {
  if (actual.width() != expected.width() ||
      actual.height() != expected.height()) {
    return ::testing::AssertionFailure()
           << actual.name() << " is " << actual.width() << "x"
           << actual.height() << ", want " << expected.width() << "x"
           << expected.height();
  }
  int count = 0;
  std::string first;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      // The count goes up just where pixels differ, and the text is built for the first of them
      // alone.
      if (actual.pixel(x, y) != expected.pixel(x, y) && count++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                actual.rgb(x, y) + ", want " + expected.rgb(x, y);
      }
    }
  }
  if (count == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << actual.name() << ": " << count << " pixels differ, first " << first;
}

::testing::AssertionResult allPixels(const Frame &frame, Uint8 r, Uint8 g,
                                     Uint8 b, const char *colourName) {
  // Counting settles the usual case; the frame is searched again for a pixel to name after a
  // mismatch.
  int wrong = frame.width() * frame.height() -
              countPixels(frame, 0, 0, frame.width(), frame.height(), r, g, b);
  if (wrong == 0) {
    return ::testing::AssertionSuccess();
  }
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      if (frame.pixel(x, y) != frame.map(r, g, b)) {
        return ::testing::AssertionFailure()
               << frame.name() << ": pixel (" << x << ", " << y << ") is "
               << frame.rgb(x, y) << ", want " << colourName;
      }
    }
  }
  return ::testing::AssertionFailure();
}

// The right and bottom edges are excluded: 0, 0, 320, 8 covers rows 0 to 7. The rectangle must lie
// within the frame.
int countPixels(const Frame &frame, int x0, int y0, int x1, int y1, Uint8 r,
                Uint8 g, Uint8 b) {
  Uint32 want = frame.map(r, g, b);
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      count += frame.pixel(x, y) == want ? 1 : 0;
    }
  }
  return count;
}

// Stands in where no display format was logged, in 5-6-5 bits for red, green and blue. The caller
// frees it.
SDL_Surface *displayFormatSurface() {
  return SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0xf800, 0x07e0, 0x001f,
                              0);
}

} // namespace firsttest
