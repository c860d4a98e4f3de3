// Each mutation finds the texts' glyphs as FreeType maps the input's
// characters (or, in BDF and PCF, by their own encodings) and changes what
// places or sizes them: a kern pair of adjacent letters made backward, a
// letter moved left (an outline's hmtx bearing, a strike's, BDF's or PCF's
// own), the ascender moved (which puts the text buffer's top row
// elsewhere), the whole font scaled up, or one letter made huge in a line
// of almost no height. Every offset is bounded by the input.
#include "font_mutator.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace {

unsigned be16(const uint8_t *at) { return unsigned(at[0]) << 8 | at[1]; }
size_t be32(const uint8_t *at) { return size_t(be16(at)) << 16 | be16(at + 2); }
unsigned le16(const uint8_t *at) { return unsigned(at[1]) << 8 | at[0]; }
size_t le32(const uint8_t *at) { return size_t(le16(at + 2)) << 16 | le16(at); }
void putBe16(uint8_t *at, int value) {
  at[0] = uint8_t((value >> 8) & 0xff);
  at[1] = uint8_t(value & 0xff);
}
void putLe16(uint8_t *at, int value) {
  at[0] = uint8_t(value & 0xff);
  at[1] = uint8_t((value >> 8) & 0xff);
}

struct Span {
  size_t at = 0, length = 0;
  size_t end() const { return at + length; }
};

// Where a table of the input's first font lies; length 0 when it is not
// there whole.
Span findTable(const uint8_t *data, size_t size, const char *tag) {
  const size_t count = size >= 12 ? be16(data + 4) : 0;
  for (size_t i = 0; i < count && 12 + 16 * (i + 1) <= size; ++i) {
    const uint8_t *entry = data + 12 + 16 * i;
    const size_t at = be32(entry + 8), length = be32(entry + 12);
    if (memcmp(entry, tag, 4) == 0 && at <= size && length <= size - at) {
      return {at, length};
    }
  }
  return {};
}

// Puts VALUE at OFFSET into the input's table TAG; false when the table is
// not there whole.
bool putField(uint8_t *data, size_t size, const char *tag, size_t offset,
              int value) {
  const Span table = findTable(data, size, tag);
  if (table.length < offset + 2) {
    return false;
  }
  putBe16(data + table.at + offset, value);
  return true;
}

// The texts' characters, their glyphs, and the pairs of glyphs that stand
// side by side in them.
struct TextGlyphs {
  std::vector<unsigned> characters;
  std::vector<unsigned> glyphs;
  std::vector<uint32_t> pairs; // left << 16 | right
};

TextGlyphs textGlyphs(const uint8_t *data, size_t size,
                      const std::vector<const char *> &texts) {
  static FT_Library library = nullptr;
  TextGlyphs found;
  for (const char *text : texts) {
    for (const char *c = text; *c != '\0'; ++c) {
      found.characters.push_back(unsigned(uint8_t(*c)));
    }
  }
  FT_Face face;
  if ((library == nullptr && FT_Init_FreeType(&library) != 0) ||
      FT_New_Memory_Face(library, data, FT_Long(size), 0, &face) != 0) {
    return found;
  }
  for (const char *text : texts) {
    unsigned previous = 0;
    for (const char *c = text; *c != '\0'; ++c) {
      const unsigned glyph = FT_Get_Char_Index(face, FT_ULong(uint8_t(*c)));
      if (glyph != 0 && glyph < 0x10000) {
        found.glyphs.push_back(glyph);
        if (previous != 0) {
          found.pairs.push_back(uint32_t(previous) << 16 | glyph);
        }
      }
      previous = glyph;
    }
  }
  FT_Done_Face(face);
  return found;
}

// How far left a moved bitmap glyph goes: 1 to 40 pixels.
int pixelsLeft(unsigned seed) { return -int(1 + seed % 40); }

// Makes one kern pair of adjacent letters backward.
bool kernBackward(uint8_t *data, size_t size, const TextGlyphs &text,
                  unsigned seed) {
  const Span kern = findTable(data, size, "kern");
  if (kern.length < 4 || text.pairs.empty()) {
    return false;
  }
  std::vector<size_t> matches;
  size_t at = kern.at + 4;
  for (unsigned t = be16(data + kern.at + 2); t > 0 && at + 14 <= kern.end();
       --t) {
    const size_t length = be16(data + at + 2);
    const size_t pairs = be16(data + at + 6);
    for (size_t p = 0; p < pairs && at + 14 + 6 * (p + 1) <= kern.end(); ++p) {
      const uint8_t *pair = data + at + 14 + 6 * p;
      const uint32_t key = uint32_t(be16(pair)) << 16 | be16(pair + 2);
      if (std::find(text.pairs.begin(), text.pairs.end(), key) !=
          text.pairs.end()) {
        matches.push_back(size_t(pair + 4 - data));
      }
    }
    if (length < 14) {
      break;
    }
    at += length;
  }
  if (matches.empty()) {
    return false;
  }
  putBe16(data + matches[seed % matches.size()], -int(1 + (seed >> 8) % 8000));
  return true;
}

// Moves one outline letter's box left by its left bearing.
bool moveLeft(uint8_t *data, size_t size, const TextGlyphs &text,
              unsigned seed) {
  const Span hhea = findTable(data, size, "hhea");
  const Span hmtx = findTable(data, size, "hmtx");
  if (hhea.length < 36 || text.glyphs.empty()) {
    return false;
  }
  const size_t glyph = text.glyphs[seed % text.glyphs.size()];
  if (glyph >= be16(data + hhea.at + 34) || 4 * glyph + 4 > hmtx.length) {
    return false;
  }
  putBe16(data + hmtx.at + 4 * glyph + 2, -int((seed >> 8) % 3000));
  return true;
}

// Puts the ascender anywhere from below the baseline to well above it.
bool moveAscender(uint8_t *data, size_t size, const TextGlyphs & /*text*/,
                  unsigned seed) {
  return putField(data, size, "hhea", 4, int(seed % 2800) - 300);
}

// Moves one letter of an embedded strike left: its bearing in the image's
// own metrics (EBDT image formats 1, 2, 6 and 7) or in the index's, which
// its range of glyphs shares (EBLC index formats 2 and 5).
bool moveStrikeGlyphLeft(uint8_t *data, size_t size, const TextGlyphs &text,
                         unsigned seed) {
  std::vector<size_t> bearings;
  for (const auto &[locationTag, dataTag] :
       {std::pair{"EBLC", "EBDT"}, std::pair{"bloc", "bdat"}}) {
    const Span location = findTable(data, size, locationTag);
    const Span images = findTable(data, size, dataTag);
    if (location.length < 8) {
      continue;
    }
    const size_t end = location.end();
    const size_t strikes = be32(data + location.at + 4);
    for (size_t s = 0; s < strikes && 8 + 48 * (s + 1) <= location.length;
         ++s) {
      const uint8_t *strike = data + location.at + 8 + 48 * s;
      const size_t array = location.at + be32(strike);
      const size_t ranges = be32(strike + 8);
      for (size_t r = 0; r < ranges && array + 8 * (r + 1) <= end; ++r) {
        const uint8_t *range = data + array + 8 * r;
        const unsigned first = be16(range), last = be16(range + 2);
        const size_t index = array + be32(range + 4);
        if (index + 8 > end) {
          continue;
        }
        const unsigned indexFormat = be16(data + index);
        const unsigned imageFormat = be16(data + index + 2);
        const size_t imageData = images.at + be32(data + index + 4);
        if ((indexFormat == 2 || indexFormat == 5) && index + 20 <= end) {
          bearings.push_back(index + 14); // big metrics' horizontal bearing
          continue;
        }
        const bool ownMetrics = imageFormat == 1 || imageFormat == 2 ||
                                imageFormat == 6 || imageFormat == 7;
        for (unsigned glyph : text.glyphs) {
          if (!ownMetrics || glyph < first || glyph > last) {
            continue;
          }
          size_t image = 0;
          const size_t n = glyph - first;
          if (indexFormat == 1 && index + 8 + 4 * (n + 1) <= end) {
            image = imageData + be32(data + index + 8 + 4 * n);
          } else if (indexFormat == 3 && index + 8 + 2 * (n + 1) <= end) {
            image = imageData + be16(data + index + 8 + 2 * n);
          } else if (indexFormat == 4 && index + 12 <= end) {
            const size_t count = be32(data + index + 8);
            for (size_t p = 0; p < count && index + 12 + 4 * (p + 1) <= end;
                 ++p) {
              if (be16(data + index + 12 + 4 * p) == glyph) {
                image = imageData + be16(data + index + 14 + 4 * p);
                break;
              }
            }
          }
          if (image >= images.at && image + 5 <= images.end()) {
            bearings.push_back(image + 2);
          }
        }
      }
    }
  }
  if (bearings.empty()) {
    return false;
  }
  data[bearings[seed % bearings.size()]] = uint8_t(pixelsLeft(seed >> 8));
  return true;
}

// Moves a letter of a BDF font left: its BBX line's x offset.
size_t moveBdfGlyphLeft(uint8_t *data, size_t size, size_t maxSize,
                        const TextGlyphs &text, unsigned seed) {
  std::string font(reinterpret_cast<const char *>(data), size);
  if (font.compare(0, 9, "STARTFONT") != 0 || text.characters.empty()) {
    return 0;
  }
  const unsigned wanted = text.characters[seed % text.characters.size()];
  const std::string encoding = "\nENCODING " + std::to_string(wanted) + "\n";
  const size_t glyph = font.find(encoding);
  const size_t box = font.find("\nBBX ", glyph);
  const size_t lineEnd = font.find('\n', box + 1);
  if (glyph == std::string::npos || box == std::string::npos ||
      lineEnd == std::string::npos) {
    return 0;
  }
  int width, height, x, y;
  if (sscanf(font.c_str() + box, "\nBBX %d %d %d %d", &width, &height, &x,
             &y) != 4) {
    return 0;
  }
  const std::string moved =
      "\nBBX " + std::to_string(width) + " " + std::to_string(height) + " " +
      std::to_string(pixelsLeft(seed >> 8)) + " " + std::to_string(y);
  font.replace(box, lineEnd - box, moved);
  if (font.size() > maxSize) {
    return 0;
  }
  std::copy(font.begin(), font.end(), data);
  return font.size();
}

// Moves a letter of a PCF font left: its left bearing in the metrics
// table, compressed or not, in the table's own byte order.
bool movePcfGlyphLeft(uint8_t *data, size_t size, const TextGlyphs &text,
                      unsigned seed) {
  if (size < 8 || memcmp(data, "\1fcp", 4) != 0) {
    return false;
  }
  Span metrics, encodings;
  const size_t tables = le32(data + 4);
  for (size_t i = 0; i < tables && 8 + 16 * (i + 1) <= size; ++i) {
    const uint8_t *entry = data + 8 + 16 * i;
    const Span table{le32(entry + 12), le32(entry + 8)};
    if (table.at > size || table.length > size - table.at || table.length < 8) {
      continue;
    }
    if (le32(entry) == 1U << 2) {
      metrics = table;
    } else if (le32(entry) == 1U << 5) {
      encodings = table;
    }
  }
  if (metrics.length == 0 || encodings.length < 14) {
    return false;
  }
  const auto bigEndian = [&](const Span &table) {
    return (data[table.at] & 4) != 0;
  };
  const auto read16 = [&](const Span &table, size_t at) {
    return bigEndian(table) ? be16(data + at) : le16(data + at);
  };
  const unsigned firstCode = read16(encodings, encodings.at + 4);
  const unsigned lastCode = read16(encodings, encodings.at + 6);
  const unsigned firstRow = read16(encodings, encodings.at + 8);
  const bool compressed = (le32(data + metrics.at) & ~0xffU) == 0x100;
  const size_t count = compressed           ? read16(metrics, metrics.at + 4)
                       : bigEndian(metrics) ? be32(data + metrics.at + 4)
                                            : le32(data + metrics.at + 4);
  std::vector<size_t> bearings;
  for (unsigned c : text.characters) {
    const size_t slot = encodings.at + 14 + 2 * size_t(c - firstCode);
    if (firstRow != 0 || c < firstCode || c > lastCode ||
        slot + 2 > encodings.end()) {
      continue;
    }
    const size_t glyph = read16(encodings, slot);
    const size_t entry =
        compressed ? metrics.at + 6 + 5 * glyph : metrics.at + 8 + 12 * glyph;
    if (glyph < count && entry + (compressed ? 5 : 12) <= metrics.end()) {
      bearings.push_back(entry);
    }
  }
  if (bearings.empty()) {
    return false;
  }
  const size_t at = bearings[seed % bearings.size()];
  const int left = pixelsLeft(seed >> 8);
  if (compressed) {
    data[at] = uint8_t(0x80 + left);
  } else {
    (bigEndian(metrics) ? putBe16 : putLe16)(data + at, left);
  }
  return true;
}

// Scales the whole font up, to a few units to the em: every glyph and text
// grows, up to tens of megabytes a text.
bool scaleUp(uint8_t *data, size_t size, const TextGlyphs & /*text*/,
             unsigned seed) {
  return putField(data, size, "head", 18, int(16 + seed % 200));
}

// Where a simple TrueType glyph's two-byte x and y deltas lie.
struct Deltas {
  std::vector<size_t> x, y;
};
Deltas longDeltas(const uint8_t *data, size_t at, size_t end) {
  if (at + 10 > end || (data[at] & 0x80) != 0) {
    return {};
  }
  const size_t contours = be16(data + at);
  const size_t instructions = at + 10 + 2 * contours;
  if (contours == 0 || instructions + 2 > end) {
    return {};
  }
  const size_t points = be16(data + instructions - 2) + 1;
  size_t q = instructions + 2 + be16(data + instructions);
  std::vector<uint8_t> flags;
  while (flags.size() < points && q < end) {
    const uint8_t flag = data[q++];
    size_t repeat = 1;
    if ((flag & 8) != 0 && q < end) {
      repeat += data[q++];
    }
    flags.insert(flags.end(), std::min(repeat, points - flags.size()), flag);
  }
  Deltas found;
  for (const auto &[shortBit, sameBit, where] :
       {std::tuple{2, 0x10, &found.x}, std::tuple{4, 0x20, &found.y}}) {
    for (uint8_t flag : flags) {
      if ((flag & shortBit) != 0) {
        ++q;
      } else if ((flag & sameBit) == 0) {
        if (q + 2 <= end) {
          where->push_back(q);
        }
        q += 2;
      }
    }
  }
  return found;
}

// Makes one letter huge in a small text: a font of some hundred units to
// the em whose line is one unit high above the baseline, and one letter's
// outline stretched, delta by delta, far right and far up.
bool oneHugeGlyph(uint8_t *data, size_t size, const TextGlyphs &text,
                  unsigned seed) {
  const Span head = findTable(data, size, "head");
  const Span hhea = findTable(data, size, "hhea");
  const Span loca = findTable(data, size, "loca");
  const Span glyf = findTable(data, size, "glyf");
  if (head.length < 54 || hhea.length < 10 || text.glyphs.empty()) {
    return false;
  }
  const size_t glyph = text.glyphs[seed % text.glyphs.size()];
  const bool longOffsets = be16(data + head.at + 50) != 0;
  const size_t entry = loca.at + (longOffsets ? 4 : 2) * glyph;
  if (entry + (longOffsets ? 8 : 4) > loca.end()) {
    return false;
  }
  const auto offset = [&](size_t at) {
    return longOffsets ? be32(data + at) : 2 * size_t(be16(data + at));
  };
  const size_t start = glyf.at + offset(entry);
  const size_t end = glyf.at + offset(entry + (longOffsets ? 4 : 2));
  const Deltas deltas =
      end <= glyf.end() ? longDeltas(data, start, end) : Deltas{};
  if (deltas.x.size() < 2 || deltas.y.empty()) {
    return false;
  }
  putBe16(data + head.at + 18, int(128 + seed % 128));
  putBe16(data + hhea.at + 4, 1);
  putBe16(data + hhea.at + 6, 0);
  putBe16(data + hhea.at + 8, 0);
  const int stretch = int(8000 + (seed >> 8) % 24000);
  for (size_t i = 1; i < deltas.x.size(); ++i) { // its first point stays
    putBe16(data + deltas.x[i], stretch);
  }
  for (size_t at : deltas.y) {
    putBe16(data + at, stretch);
  }
  return true;
}

} // namespace

size_t mutateFontStructure(uint8_t *data, size_t size, size_t maxSize,
                           unsigned seed,
                           const std::vector<const char *> &texts) {
  const TextGlyphs text = textGlyphs(data, size, texts);
  using Mutation = bool (*)(uint8_t *, size_t, const TextGlyphs &, unsigned);
  static const Mutation mutations[] = {
      kernBackward,     moveLeft, moveAscender, moveStrikeGlyphLeft,
      movePcfGlyphLeft, scaleUp,  oneHugeGlyph};
  const size_t count = std::size(mutations) + 1; // and BDF's, which resizes
  // The one chosen, or the next that applies to this font.
  for (size_t i = 0; i < count; ++i) {
    const size_t choice = (seed + i) % count;
    if (choice == count - 1) {
      if (const size_t moved =
              moveBdfGlyphLeft(data, size, maxSize, text, seed >> 4)) {
        return moved;
      }
    } else if (mutations[choice](data, size, text, seed >> 4)) {
      return size;
    }
  }
  return 0;
}
