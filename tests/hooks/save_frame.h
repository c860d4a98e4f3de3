// Saving flipped frames, for both kinds of hooks (preloaded on Linux, linked
// with --wrap on Windows): frame-NNNN.bmp in $FIRSTTEST_HOOK_FRAMES, only the
// newest $FIRSTTEST_HOOK_KEEP of them if that is set.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace firsttest {

inline void saveFrame(SDL_Surface *surface, int flip) {
  const char *folder = getenv("FIRSTTEST_HOOK_FRAMES");
  if (folder == nullptr || *folder == '\0') {
    return;
  }
  char path[4096];
  snprintf(path, sizeof path, "%s/frame-%04d.bmp", folder, flip);
  SDL_SaveBMP(surface, path);
  const char *keep = getenv("FIRSTTEST_HOOK_KEEP");
  if (keep != nullptr && flip > atoi(keep)) {
    snprintf(path, sizeof path, "%s/frame-%04d.bmp", folder, flip - atoi(keep));
    remove(path);
  }
}

} // namespace firsttest
