// The program's font loading and check (LoadFont) and the drawing of its
// texts with a font it accepts (drawText), under libFuzzer. The input stands
// at ./data/arial.ttf, in the working directory the fuzzer is started in,
// as the program finds its font. Built once for each target's texts.
//
// Four kinds of fault, each reported by its own name ("firsttest oracle:
// ..." before the abort, but for the first, which the sanitizers report):
// - the check accepts and SDL_ttf writes outside a text's buffer;
// - the check accepts and the run holds more than the GP2X's 64 MB;
// - the check refuses a font the program promises to draw, which the same
//   calls without the check draw safely (tried in a child process);
// - the check accepts and SDL_ttf draws none of one of the texts.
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
#include <errno.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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

#include "font_mutator.h"

namespace {

struct Guarded {
  void *mapping;
  size_t length;
  size_t pixelBytes;
  unsigned char *tail; // from the buffer's end to the guard page after it
  size_t tailLength;
};

const unsigned char kTailMark = 0xa5;
std::map<SDL_Surface *, Guarded> guardedSurfaces;

// What the run holds: the heap (libFuzzer's and the harness's own too, a
// few kilobytes) and the text buffers' pixels; the most it has held since
// the input came; and the texts SDL_ttf made, which the program then puts
// on the screen.
long long held = 0;
long long mostHeld = 0;
int textsMade = 0;
// In the child that draws without the check: a run past the GP2X's memory
// ends there.
const long long kDeviceMemory = 64LL << 20;
bool endPastDeviceMemory = false;
long long heldAtStart = 0;

void hold(long long bytes) {
  held += bytes;
  mostHeld = std::max(mostHeld, held);
  if (endPastDeviceMemory && held - heldAtStart > kDeviceMemory) {
    _exit(1);
  }
}
void countAllocation(const volatile void * /*pointer*/, size_t size) {
  hold((long long)size);
}
void countFree(const volatile void *pointer) {
  held -= (long long)__sanitizer_get_allocated_size(pointer);
}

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
  guardedSurfaces[surface] = {mapping, length, bytes, pixels + bytes,
                              rounded - bytes};
  hold((long long)bytes);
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
  held -= (long long)g.pixelBytes;
}

// drawText puts each text SDL_ttf makes on the screen; a text SDL_ttf cannot
// make comes as none, or as one of no rows.
extern "C" int SDL_UpperBlit(SDL_Surface *source, SDL_Rect *sourceArea,
                             SDL_Surface *destination,
                             SDL_Rect *destinationArea) {
  static auto blit = real<decltype(&SDL_UpperBlit)>("SDL_UpperBlit");
  if (source != nullptr && source->w > 0 && source->h > 0 &&
      destination == screen) {
    ++textsMade;
  }
  return blit(source, sourceArea, destination, destinationArea);
}

namespace {

// The program's texts: the target's frame texts and the shutdown text.
const std::vector<const char *> &texts() {
  static const std::vector<const char *> all = [] {
    std::vector<const char *> list = {kShutdownText};
    for (size_t i = 0; i < kFrameTextCount; ++i) {
      list.push_back(kFrameTexts[i].text);
    }
    return list;
  }();
  return all;
}

} // namespace

// Byte mutations rarely make what the check is for: half the mutations are
// made on the font's structure.
extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size,
                                          size_t maxSize, unsigned int seed) {
  if (seed % 2 == 0) {
    if (const size_t mutated =
            mutateFontStructure(data, size, maxSize, seed >> 1, texts())) {
      return mutated;
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

namespace {

[[noreturn]] void found(const char *fault) {
  fprintf(stderr, "firsttest oracle: %s\n", fault);
  abort();
}

// Draws every text as the program does; false when SDL_ttf made none of one
// of them.
bool drawEveryText() {
  bool everyText = true;
  const auto draw = [&](const char *text, int x, int y, const Colour &colour) {
    const int made = textsMade;
    drawText(screen, text, x, y, colour.r, colour.g, colour.b);
    everyText = everyText && textsMade > made;
  };
  for (size_t i = 0; i < kFrameTextCount; ++i) {
    const FrameText &line = kFrameTexts[i];
    draw(line.text, line.x, line.y, line.colour);
  }
  draw(kShutdownText, 10, 10, kBlack);
  return everyText;
}

bool withinSixteenScreens(long width, long height) {
  return width * height <= 16L * kScreenWidth * kScreenHeight;
}

// What the program promises to draw: a scalable font whose texts and their
// glyphs each measure within sixteen screens (which SDL_ttf tells without
// drawing), whose every text SDL_ttf then makes within the GP2X's memory
// without writing outside its buffer. Bitmap fonts are refused by design:
// SDL_ttf 2.0 places their glyphs by other rules.
bool measuresAsPromised() {
  if (!FT_IS_SCALABLE(faceOf(font))) {
    return false;
  }
  for (const char *text : texts()) {
    int width, height;
    if (TTF_SizeText(font, text, &width, &height) != 0 ||
        !withinSixteenScreens(width, height)) {
      return false;
    }
    for (const char *c = text; *c != '\0'; ++c) {
      int minx, maxx, miny, maxy, advance;
      if (TTF_GlyphMetrics(font, Uint8(*c), &minx, &maxx, &miny, &maxy,
                           &advance) != 0 ||
          !withinSixteenScreens(long(maxx) - minx, long(maxy) - miny)) {
        return false;
      }
    }
  }
  return true;
}

// In the child, of a font the fuzzer has measured so.
bool drawnAsPromised() {
  font = TTF_OpenFont(kFontPath, kFontSize);
  if (font == nullptr) {
    return false;
  }
  const bool everyText = drawEveryText(); // a fault ends the child here
  TTF_CloseFont(font);                    // and one past a buffer here
  return everyText;
}

void endQuietly() { _exit(1); }

// The same calls without the check run in a child process, which a fault,
// a hang or too much memory ends: its report and libFuzzer's would be taken
// for the fuzzer's own. Each child is forked from a server forked at the
// start, while the fuzzer is still small: forking the fuzzer itself, with
// its sanitizers' memory, takes 20 ms.
struct Server {
  int requests = -1, answers = -1;
};
Server uncheckedServer;

void serveUncheckedDrawing(int requests, int answers) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  __sanitizer_set_death_callback(endQuietly);
  // A write before a buffer, the usual fault here, ends the child at once,
  // without a report.
  for (int fault : {SIGABRT, SIGALRM, SIGSEGV, SIGBUS}) {
    signal(fault, SIG_DFL);
  }
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, 2);
  char request;
  while (read(requests, &request, 1) == 1) {
    const pid_t child = fork();
    if (child == 0) {
      alarm(5);
      heldAtStart = held;
      endPastDeviceMemory = true;
      _exit(drawnAsPromised() ? 0 : 1);
    }
    int status = 0;
    const char answer = child > 0 && waitpid(child, &status, 0) == child &&
                                WIFEXITED(status) && WEXITSTATUS(status) == 0
                            ? 'y'
                            : 'n';
    if (write(answers, &answer, 1) != 1) {
      break;
    }
  }
  _exit(0);
}

void startUncheckedServer() {
  int requests[2], answers[2];
  if (pipe(requests) != 0 || pipe(answers) != 0) {
    perror("pipe");
    exit(2);
  }
  const pid_t server = fork();
  if (server == 0) {
    close(requests[1]);
    close(answers[0]);
    serveUncheckedDrawing(requests[0], answers[1]);
  }
  if (server < 0) {
    perror("fork");
    exit(2);
  }
  close(requests[0]);
  close(answers[1]);
  uncheckedServer = {requests[1], answers[0]};
}

// Whether the same calls without the check draw the input as promised:
// measured here, drawn in the server's child.
bool drawnAsPromisedWithoutTheCheck() {
  font = TTF_OpenFont(kFontPath, kFontSize);
  const bool measured = font != nullptr && measuresAsPromised();
  if (font != nullptr) {
    TTF_CloseFont(font);
    font = nullptr;
  }
  if (!measured) {
    return false;
  }
  // libFuzzer's timer interrupts the wait every few seconds.
  char answer = 'n';
  ssize_t sent, answered;
  while ((sent = write(uncheckedServer.requests, "?", 1)) < 0 &&
         errno == EINTR) {
  }
  while ((answered = read(uncheckedServer.answers, &answer, 1)) < 0 &&
         errno == EINTR) {
  }
  if (sent != 1 || answered != 1) {
    fprintf(stderr, "the server drawing without the check has gone\n");
    abort();
  }
  return answer == 'y';
}

} // namespace

// An allocation too large fails, as it does on the device, rather than
// ending the run: SDL and SDL_ttf must cope with it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer's own name
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  if (TTF_Init() != 0) {
    fprintf(stderr, "TTF_Init: %s\n", SDL_GetError());
    exit(2);
  }
  screen = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenWidth, kScreenHeight,
                                kScreenDepth, 0xf800, 0x07e0, 0x001f, 0);
  __sanitizer_install_malloc_and_free_hooks(countAllocation, countFree);
  startUncheckedServer();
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
  const long long heldBefore = held;
  mostHeld = held;
  if (unchecked) {
    font = TTF_OpenFont(kFontPath, kFontSize);
  } else {
    LoadFont(kFontSize);
  }
  if (verdict) {
    fprintf(stderr, "verdict: %s\n", font != nullptr ? "drawn" : "refused");
  }
  if (font != nullptr) {
    const bool everyText = drawEveryText();
    TTF_CloseFont(font);
    font = nullptr;
    if (!unchecked && !everyText) {
      found("accepted a font SDL_ttf draws none of a text with");
    }
    if (!unchecked && mostHeld - heldBefore > kDeviceMemory) {
      found("accepted a font whose texts take more than the GP2X's 64 MB");
    }
  } else if (!unchecked && drawnAsPromisedWithoutTheCheck()) {
    found("refused a sound font");
  }
  return 0;
}
