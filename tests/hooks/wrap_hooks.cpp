// Linked into a test copy of the Windows program with -Wl,--wrap=...: the
// program's own calls of these SDL functions land here first. Driven by the
// same variables as the Linux hooks:
//   FIRSTTEST_HOOK_FRAMES  folder that receives frame-NNNN.bmp for every flip
//   FIRSTTEST_HOOK_KEEP    keep only the newest N frames
//   FIRSTTEST_HOOK_QUIT    push a quit event before the first poll after
//                          this many flips
//   FIRSTTEST_HOOK_FAIL    SDL_SetVideoMode: that call fails
#include "save_frame.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
SDL_Surface *__real_SDL_SetVideoMode(int, int, int, Uint32);
int __real_SDL_Flip(SDL_Surface *);
int __real_SDL_PollEvent(SDL_Event *);
}

namespace {

int flips = 0;

const char *setting(const char *name) {
  const char *value = getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

extern "C" {

SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp,
                                     Uint32 flags) {
  const char *fail = setting("FIRSTTEST_HOOK_FAIL");
  if (fail != nullptr && strcmp(fail, "SDL_SetVideoMode") == 0) {
    SDL_SetError("no %dx%d display here", width, height);
    return nullptr;
  }
  return __real_SDL_SetVideoMode(width, height, bpp, flags);
}

int __wrap_SDL_PollEvent(SDL_Event *event) {
  static int pushedAt = -1;
  const char *quit = setting("FIRSTTEST_HOOK_QUIT");
  if (quit != nullptr && atoi(quit) == flips && pushedAt != flips) {
    pushedAt = flips;
    SDL_Event request = {};
    request.type = SDL_QUIT;
    SDL_PushEvent(&request);
  }
  return __real_SDL_PollEvent(event);
}

int __wrap_SDL_Flip(SDL_Surface *surface) {
  ++flips;
  firsttest::saveFrame(surface, flips);
  return __real_SDL_Flip(surface);
}

} // extern "C"
