// Which SDL 1.2 a process runs on, for the tests and the hooks alike.
#pragma once

#include <SDL.h>

namespace firsttest {

// sdl12-compat (SDL 1.2 on SDL 2) calls itself 1.2.50 and up; the classic
// library is 1.2.15.
inline bool onSdl12Compat() { return SDL_Linked_Version()->patch >= 50; }

} // namespace firsttest
