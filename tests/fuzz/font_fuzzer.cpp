// The program's font loading and check (LoadFont) and the drawing of its
// texts with a font it accepts (drawText), under libFuzzer. The input stands
// at ./data/arial.ttf, in the working directory the fuzzer is started in,
// as the program finds its font. Built once for each target's texts.
//
// FreeType is built with the sanitizers; SDL_ttf, whose source this
// machine cannot fetch, is Debian's static library, uninstrumented. So its
// text buffers, where the writes the check exists to prevent would land,
// get 64 MiB that may not be touched before them and a marked tail and a
// guard page after them: a write before a buffer faults at once, one past
// its end shows when it is freed.
#include <SDL.h>
#include <SDL_ttf.h>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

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
  LoadFont(kFontSize);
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
