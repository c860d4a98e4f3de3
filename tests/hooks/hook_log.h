// The hooks' log: one line per call of interest, written by the preloaded
// hooks (sdl_hooks.cpp) into FIRSTTEST_HOOK_LOG and read back by the tests.
// Every line is made here and nowhere else; the harness parses them
// (Result in tests/harness/program.h).
#pragma once

#include <SDL.h>

#include <cstdio>
#include <string>

namespace firsttest::hooklog {

inline std::string number(const char *format, long value) {
  char text[32];
  snprintf(text, sizeof text, format, value);
  return text;
}

// SDL_Init's subsystems by name, "AUDIO|VIDEO|JOYSTICK", and any other bits
// in hexadecimal.
inline std::string initFlags(Uint32 flags) {
  const struct {
    Uint32 flag;
    const char *name;
  } names[] = {
      {SDL_INIT_TIMER, "TIMER"},       {SDL_INIT_AUDIO, "AUDIO"},
      {SDL_INIT_VIDEO, "VIDEO"},       {SDL_INIT_CDROM, "CDROM"},
      {SDL_INIT_JOYSTICK, "JOYSTICK"}, {SDL_INIT_NOPARACHUTE, "NOPARACHUTE"}};
  std::string text;
  for (const auto &name : names) {
    if ((flags & name.flag) != 0) {
      text += (text.empty() ? "" : "|") + std::string(name.name);
      flags &= ~name.flag;
    }
  }
  if (flags != 0 || text.empty()) {
    text += (text.empty() ? "" : "|") + number("0x%lx", long(flags));
  }
  return text;
}

// SDL 1.2's event types by name, as its header calls them without SDL_.
inline std::string eventName(Uint8 type) {
  switch (type) {
  case SDL_ACTIVEEVENT:
    return "ACTIVEEVENT";
  case SDL_KEYDOWN:
    return "KEYDOWN";
  case SDL_KEYUP:
    return "KEYUP";
  case SDL_MOUSEMOTION:
    return "MOUSEMOTION";
  case SDL_MOUSEBUTTONDOWN:
    return "MOUSEBUTTONDOWN";
  case SDL_MOUSEBUTTONUP:
    return "MOUSEBUTTONUP";
  case SDL_JOYAXISMOTION:
    return "JOYAXISMOTION";
  case SDL_JOYBALLMOTION:
    return "JOYBALLMOTION";
  case SDL_JOYHATMOTION:
    return "JOYHATMOTION";
  case SDL_JOYBUTTONDOWN:
    return "JOYBUTTONDOWN";
  case SDL_JOYBUTTONUP:
    return "JOYBUTTONUP";
  case SDL_QUIT:
    return "QUIT";
  default:
    return number("%ld", type);
  }
}

inline std::string sdlVersion(const SDL_version &v) {
  return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) +
         "." + std::to_string(v.patch);
}
inline std::string sdlInit(Uint32 flags, int result, int pid) {
  return "SDL_Init " + initFlags(flags) + " " + std::to_string(result) +
         " pid=" + std::to_string(pid);
}
inline std::string sdlQuit() { return "SDL_Quit"; }
inline std::string showCursor(int toggle) {
  return "SDL_ShowCursor " + std::to_string(toggle);
}
inline std::string setVideoMode(int width, int height, int bpp, Uint32 flags) {
  return "SDL_SetVideoMode " + std::to_string(width) + " " +
         std::to_string(height) + " " + std::to_string(bpp) + " " +
         number("0x%lx", long(flags));
}
// The display surface's format, as SDL_SetVideoMode gave it.
inline std::string screen(int bpp, Uint32 r, Uint32 g, Uint32 b) {
  return "screen " + std::to_string(bpp) + " " + number("0x%lx", long(r)) +
         " " + number("0x%lx", long(g)) + " " + number("0x%lx", long(b));
}
inline std::string numJoysticks(int count) {
  return "SDL_NumJoysticks " + std::to_string(count);
}
inline std::string joystickOpen(int index, bool opened) {
  return "SDL_JoystickOpen " + std::to_string(index) +
         (opened ? " ok" : " null");
}
inline std::string virtualJoystick(int device) {
  return "virtual joystick " + std::to_string(device);
}

// One poll: the event it gave (with the button of a joystick button event),
// or none. Its prefix names the number of flips before it.
inline std::string polled(Uint8 type, int button = -1) {
  return eventName(type) +
         (button >= 0 ? " button=" + std::to_string(button) : "");
}
inline std::string pollPrefix(int flips) {
  return "poll " + std::to_string(flips) + " ";
}
inline std::string poll(int flips, Uint8 type, int button = -1) {
  return pollPrefix(flips) + polled(type, button);
}
inline std::string pollNone(int flips) { return pollPrefix(flips) + "none"; }

inline const char *const kFlipPrefix = "flip ";
inline std::string flip(int count) {
  return kFlipPrefix + std::to_string(count);
}

inline std::string ttfInit() { return "TTF_Init"; }
inline std::string ttfQuit() { return "TTF_Quit"; }
inline std::string ttfOpenFont(const char *file, int size, bool opened) {
  return "TTF_OpenFont " + std::string(file) + " " + std::to_string(size) +
         (opened ? " ok" : " null");
}
inline std::string ttfCloseFont() { return "TTF_CloseFont"; }
inline std::string execl(const char *path) {
  return "execl " + std::string(path);
}

// At a flip FIRSTTEST_HOOK_MARKS names: the time (CLOCK_MONOTONIC, seconds)
// and the resident memory now and at its peak (KB).
inline const char *const kMarkFormat = "mark %d %lf rss=%ld hwm=%ld";
inline std::string mark(int flip, double time, long rss, long hwm) {
  char text[128];
  snprintf(text, sizeof text, "mark %d %.6f rss=%ld hwm=%ld", flip, time, rss,
           hwm);
  return text;
}

} // namespace firsttest::hooklog
