// Linked into a test copy of a program with -Wl,--wrap=...: the program's own
// calls of these SDL functions land here first. For the programs that a
// preloaded library cannot reach (static ones, Windows ones); driven by the
// same settings as the preloaded hooks (hooks.h): FIRSTTEST_HOOK_EVENTS,
// FIRSTTEST_HOOK_FAIL (SDL_SetVideoMode), FIRSTTEST_HOOK_FRAMES and
// FIRSTTEST_HOOK_KEEP; and, for the benchmark's count of what the start-up
// executes, FIRSTTEST_HOOK_END_AT_FIRST_FLIP: the process ends right after
// its first flip.
#include "hooks.h"

#include <SDL.h>

#include <unistd.h>

extern "C" {
SDL_Surface *__real_SDL_SetVideoMode(int, int, int, Uint32);
int __real_SDL_Flip(SDL_Surface *);
int __real_SDL_PollEvent(SDL_Event *);
}

namespace {

int flips = 0;

} // namespace

extern "C" {

SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp,
                                     Uint32 flags) {
  if (firsttest::hooks::failing("SDL_SetVideoMode")) {
    SDL_SetError("no %dx%d display here", width, height);
    return nullptr;
  }
  return __real_SDL_SetVideoMode(width, height, bpp, flags);
}

int __wrap_SDL_PollEvent(SDL_Event *event) {
  firsttest::hooks::pushScriptedEvents(flips);
  return __real_SDL_PollEvent(event);
}

int __wrap_SDL_Flip(SDL_Surface *surface) {
  ++flips;
  firsttest::hooks::saveFrame(surface, flips);
  const int flipped = __real_SDL_Flip(surface);
  if (firsttest::hooks::setting("FIRSTTEST_HOOK_END_AT_FIRST_FLIP") !=
      nullptr) {
    _exit(0);
  }
  return flipped;
}

} // extern "C"
