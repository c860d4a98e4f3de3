// What the tests' hooks share, the preloaded ones (sdl_hooks.cpp, for the
// Linux programs) and the ones linked in with -Wl,--wrap (wrap_hooks.cpp,
// for static and Windows programs): their settings, the failure switch,
// scripted events and saved frames. The settings, all environment
// variables:
//
//   FIRSTTEST_HOOK_EVENTS   events pushed into SDL's queue before the first
//                           poll after a given number of flips, for example
//                           "0:key/99/0x40;3:jdown/8,quit"
//   FIRSTTEST_HOOK_FAIL     SDL_SetVideoMode or SDL_JoystickOpen: that call
//                           fails with an SDL error (wrapped: the first only);
//                           SDL_JoystickOpen-silently: it fails without one
//                           (preloaded only)
//   FIRSTTEST_HOOK_FRAMES   folder that receives frame-NNNN.bmp for every flip
//   FIRSTTEST_HOOK_KEEP     keep only the newest N frames (long runs)
// and, for the preloaded hooks only:
//   FIRSTTEST_HOOK_LOG      file that receives one line per call of interest
//   FIRSTTEST_HOOK_BUTTONS  button count reported for a joystick device that
//                           is not a real one (a named pipe)
//   FIRSTTEST_HOOK_TEXT     every string rendered is replaced by this one
//   FIRSTTEST_HOOK_QUIET    log no line per poll and flip (long runs)
//   FIRSTTEST_HOOK_STALE_ERROR  SDL's error text after SDL_Init succeeds,
//                           as SDL 1.2.9 leaves one behind
//   FIRSTTEST_HOOK_TTF_VERSION  the SDL_ttf release TTF_Linked_Version says,
//                           "2.0.7"
//   FIRSTTEST_HOOK_MARKS    flip numbers, "1,20000": at each, log the time
//                           (CLOCK_MONOTONIC) and the resident memory
// The preloaded TTF_RenderGlyph_Shaded, unsafe on SDL_ttf 2.0.9, aborts the
// program whatever the settings, and so does a text rendered from embedded
// bitmaps when FIRSTTEST_HOOK_TTF_VERSION says a release before 2.0.10.
//
// Event specs: key/SYM/MOD, keyup/SYM/MOD, jdown/B, jup/B, axis/A/V, hat/V,
// ball, motion, mdown/B, active, quit.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace firsttest::hooks {

// A setting's value, or null when it is unset or empty.
inline const char *setting(const char *name) {
  const char *value = getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Whether FIRSTTEST_HOOK_FAIL asks this SDL function to fail.
inline bool failing(const char *function) {
  const char *fail = setting("FIRSTTEST_HOOK_FAIL");
  return fail != nullptr && strcmp(fail, function) == 0;
}

struct ScriptedEvent {
  int frame;
  SDL_Event event;
};

inline SDL_Event parseEvent(const std::string &spec) {
  std::vector<std::string> f;
  std::stringstream in(spec);
  for (std::string part; std::getline(in, part, '/');) {
    f.push_back(part);
  }
  auto number = [&](size_t i) {
    return i < f.size() ? static_cast<int>(strtol(f[i].c_str(), nullptr, 0))
                        : 0;
  };
  SDL_Event e;
  memset(&e, 0, sizeof e);
  const std::string &kind = f.empty() ? spec : f[0];
  if (kind == "key" || kind == "keyup") {
    e.type = kind == "key" ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = kind == "key" ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(number(1));
    e.key.keysym.mod = static_cast<SDLMod>(number(2));
  } else if (kind == "jdown" || kind == "jup") {
    e.type = kind == "jdown" ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.state = kind == "jdown" ? SDL_PRESSED : SDL_RELEASED;
    e.jbutton.button = static_cast<Uint8>(number(1));
  } else if (kind == "axis") {
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.axis = static_cast<Uint8>(number(1));
    e.jaxis.value = static_cast<Sint16>(number(2));
  } else if (kind == "hat") {
    e.type = SDL_JOYHATMOTION;
    e.jhat.value = static_cast<Uint8>(number(1));
  } else if (kind == "ball") {
    e.type = SDL_JOYBALLMOTION;
    e.jball.xrel = 8;
  } else if (kind == "motion") {
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 8;
    e.motion.y = 8;
  } else if (kind == "mdown") {
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = static_cast<Uint8>(number(1));
  } else if (kind == "active") {
    e.type = SDL_ACTIVEEVENT;
  } else if (kind == "quit") {
    e.type = SDL_QUIT;
  } else {
    fprintf(stderr, "sdl_hooks: unknown event '%s'\n", spec.c_str());
    abort();
  }
  return e;
}

inline const std::vector<ScriptedEvent> &script() {
  static std::vector<ScriptedEvent> events = [] {
    std::vector<ScriptedEvent> parsed;
    const char *text = setting("FIRSTTEST_HOOK_EVENTS");
    std::stringstream in(text != nullptr ? text : "");
    for (std::string group; std::getline(in, group, ';');) {
      size_t colon = group.find(':');
      int frame = atoi(group.substr(0, colon).c_str());
      std::stringstream specs(group.substr(colon + 1));
      for (std::string spec; std::getline(specs, spec, ',');) {
        parsed.push_back({frame, parseEvent(spec)});
      }
    }
    return parsed;
  }();
  return events;
}

// Pushes the events scripted for this many flips, once, before the first
// poll after them.
inline void pushScriptedEvents(int flips) {
  static int pushedAt = -1;
  if (pushedAt == flips) {
    return;
  }
  pushedAt = flips;
  for (const ScriptedEvent &scripted : script()) {
    if (scripted.frame == flips) {
      SDL_Event copy = scripted.event;
      SDL_PushEvent(&copy);
    }
  }
}

// Saves the flipped display as frame-NNNN.bmp in FIRSTTEST_HOOK_FRAMES.
inline void saveFrame(SDL_Surface *surface, int flip) {
  const char *folder = setting("FIRSTTEST_HOOK_FRAMES");
  if (folder == nullptr) {
    return;
  }
  char path[4096];
  snprintf(path, sizeof path, "%s/frame-%04d.bmp", folder, flip);
  SDL_SaveBMP(surface, path);
  const char *keep = setting("FIRSTTEST_HOOK_KEEP");
  if (keep != nullptr && flip > atoi(keep)) {
    snprintf(path, sizeof path, "%s/frame-%04d.bmp", folder, flip - atoi(keep));
    remove(path);
  }
}

} // namespace firsttest::hooks
