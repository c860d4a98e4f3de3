// The program's font loading and check (LoadFont) and the drawing of its
// texts with a font it accepts (drawText), under libFuzzer. The input stands
// at ./data/arial.ttf, in the working directory the fuzzer is started in,
// as the program finds its font. Built once for each target's texts.
//
// FreeType and SDL_ttf are built with the sanitizers. A glyph SDL_ttf
// draws before its text's buffer may land far beyond AddressSanitizer's
// redzone, in memory of its own, so its text buffers, where the writes the
// check exists to prevent would land, get 64 MiB that may not be touched
// before them and a marked tail and a guard page after them: a write before
// a buffer faults at once, at SDL_ttf's own line, and one past its end
// shows when it is freed.
#include <SDL.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H // before the module, which declares what it uses of it

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#define main firsttest_main
#include "../../src/main.cpp" // NOLINT(bugprone-suspicious-include): the module itself
#undef main

namespace {

struct Guarded {
  void *mapping;
  size_t length;
  unsigned char *tail; // from the buffer's end to the guard page after it
  size_t tailLength;
};

const unsigned char kTailMark = 0xa5;
std::map<SDL_Surface *, Guarded> guardedSurfaces;

template <typename Function> Function real(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// SDL_ttf's texts are made here (SDL_AllocSurface is this function).
extern "C" SDL_Surface *SDL_CreateRGBSurface(Uint32 flags, int width,
                                             int height, int depth,
                                             Uint32 rmask, Uint32 gmask,
                                             Uint32 bmask, Uint32 amask) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t before = 64 << 20; // farther than any glyph can land
  const long pitch = (long(width) * ((depth + 7) / 8) + 3) & ~3L;
  if (width <= 0 || height <= 0 || pitch <= 0) {
    static auto create =
        real<decltype(&SDL_CreateRGBSurface)>("SDL_CreateRGBSurface");
    return create(flags, width, height, depth, rmask, gmask, bmask, amask);
  }
  const size_t bytes = size_t(pitch) * size_t(height);
  const size_t rounded = (bytes + page - 1) / page * page;
  const size_t length = before + rounded + page;
  void *mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    return nullptr;
  }
  unsigned char *pixels = static_cast<unsigned char *>(mapping) + before;
  mprotect(mapping, before, PROT_NONE);
  mprotect(pixels + rounded, page, PROT_NONE);
  memset(pixels + bytes, kTailMark, rounded - bytes);
  SDL_Surface *surface = SDL_CreateRGBSurfaceFrom(
      pixels, width, height, depth, int(pitch), rmask, gmask, bmask, amask);
  if (surface == nullptr) {
    munmap(mapping, length);
    return nullptr;
  }
  guardedSurfaces[surface] = {mapping, length, pixels + bytes, rounded - bytes};
  return surface;
}

extern "C" void SDL_FreeSurface(SDL_Surface *surface) {
  static auto freeSurface = real<decltype(&SDL_FreeSurface)>("SDL_FreeSurface");
  auto guarded = guardedSurfaces.find(surface);
  if (guarded == guardedSurfaces.end() || surface->refcount > 1) {
    freeSurface(surface);
    return;
  }
  const Guarded g = guarded->second;
  guardedSurfaces.erase(guarded);
  for (size_t i = 0; i < g.tailLength; ++i) {
    if (g.tail[i] != kTailMark) {
      fprintf(stderr, "SDL_ttf wrote %zu bytes past the end of its buffer\n",
              i + 1);
      abort();
    }
  }
  freeSurface(surface);
  munmap(g.mapping, g.length);
}

// Byte mutations rarely make what the check is for, so half the mutations
// are made on the font's structure, on the glyphs of the program's own
// texts (found through FreeType): a kern pair of adjacent letters of a text
// made backward, a letter's box moved left (its hmtx left bearing, which
// FreeType places TrueType outlines by), or the ascender moved, which puts
// the buffer's top row elsewhere. Every offset is bounded by the input.
extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

unsigned be16(const uint8_t *at) { return unsigned(at[0]) << 8 | at[1]; }
size_t be32(const uint8_t *at) { return size_t(be16(at)) << 16 | be16(at + 2); }
void putBe16(uint8_t *at, int value) {
  at[0] = uint8_t((value >> 8) & 0xff);
  at[1] = uint8_t(value & 0xff);
}

// Where a table of the input's first font lies; length 0 when it is not
// there whole.
struct Span {
  size_t at = 0, length = 0;
};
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

// The glyphs of the texts' letters, and the pairs of glyphs that stand side
// by side in them, as FreeType maps the input's characters.
struct TextGlyphs {
  std::vector<unsigned> glyphs;
  std::vector<uint32_t> pairs; // left << 16 | right
};
TextGlyphs textGlyphs(const uint8_t *data, size_t size) {
  static FT_Library library = nullptr;
  TextGlyphs found;
  FT_Face face;
  if ((library == nullptr && FT_Init_FreeType(&library) != 0) ||
      FT_New_Memory_Face(library, data, FT_Long(size), 0, &face) != 0) {
    return found;
  }
  std::vector<const char *> texts = {kShutdownText};
  for (size_t i = 0; i < kFrameTextCount; ++i) {
    texts.push_back(kFrameTexts[i].text);
  }
  for (const char *text : texts) {
    unsigned previous = 0;
    for (const char *c = text; *c != '\0'; ++c) {
      const unsigned glyph = FT_Get_Char_Index(face, FT_ULong(Uint8(*c)));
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

// Makes one kern pair of adjacent letters backward; false when the kern
// table has none.
bool kernBackward(uint8_t *data, size_t size, const TextGlyphs &text,
                  unsigned seed) {
  const Span kern = findTable(data, size, "kern");
  if (kern.length < 4 || text.pairs.empty()) {
    return false;
  }
  std::vector<size_t> matches;
  const size_t end = kern.at + kern.length;
  size_t at = kern.at + 4;
  for (unsigned t = be16(data + kern.at + 2); t > 0 && at + 14 <= end; --t) {
    const size_t length = be16(data + at + 2);
    const size_t pairs = be16(data + at + 6);
    for (size_t p = 0; p < pairs && at + 14 + 6 * (p + 1) <= end; ++p) {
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

// Moves one letter's box left by its left bearing.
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
bool moveAscender(uint8_t *data, size_t size, unsigned seed) {
  const Span hhea = findTable(data, size, "hhea");
  if (hhea.length < 6) {
    return false;
  }
  putBe16(data + hhea.at + 4, int(seed % 2800) - 300);
  return true;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size,
                                          size_t maxSize, unsigned int seed) {
  if (seed % 2 == 0) {
    const TextGlyphs text = textGlyphs(data, size);
    const unsigned choice = (seed >> 1) % 3;
    if ((choice == 0 && kernBackward(data, size, text, seed >> 3)) ||
        (choice == 1 && moveLeft(data, size, text, seed >> 3)) ||
        (choice == 2 && moveAscender(data, size, seed >> 3))) {
      return size;
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  if (TTF_Init() != 0) {
    fprintf(stderr, "TTF_Init: %s\n", SDL_GetError());
    exit(2);
  }
  screen = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenWidth, kScreenHeight,
                                kScreenDepth, 0xf800, 0x07e0, 0x001f, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *file = fopen(kFontPath, "wb");
  if (file == nullptr || fwrite(data, 1, size, file) != size ||
      fclose(file) != 0) {
    perror(kFontPath);
    abort();
  }
  // FIRSTTEST_FUZZ_UNCHECKED: the same calls without the check, to tell
  // which fonts SDL_ttf draws safely. FIRSTTEST_FUZZ_VERDICT: say what the
  // check made of the font.
  static const bool unchecked = getenv("FIRSTTEST_FUZZ_UNCHECKED") != nullptr;
  static const bool verdict = getenv("FIRSTTEST_FUZZ_VERDICT") != nullptr;
  if (unchecked) {
    font = TTF_OpenFont(kFontPath, kFontSize);
  } else {
    LoadFont(kFontSize);
  }
  if (verdict) {
    fprintf(stderr, "verdict: %s\n", font != nullptr ? "drawn" : "refused");
  }
  if (font != nullptr) {
    for (size_t i = 0; i < kFrameTextCount; ++i) {
      const FrameText &line = kFrameTexts[i];
      drawText(screen, line.text, line.x, line.y, line.colour.r, line.colour.g,
               line.colour.b);
    }
    drawText(screen, kShutdownText, 10, 10, kBlack.r, kBlack.g, kBlack.b);
    TTF_CloseFont(font);
    font = nullptr;
  }
  return 0;
}
