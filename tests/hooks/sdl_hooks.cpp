// Preloaded into the programs under test (LD_PRELOAD). It wraps a few SDL,
// SDL_ttf and libc calls to script input, record what the program does and
// save every flipped frame, driven by the settings in hooks.h.

#include "hook_log.h"
#include "hooks.h"
#include "sdl_flavour.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace hooklog = firsttest::hooklog;
using firsttest::hooks::failing;
using firsttest::hooks::setting;

template <typename Fn> Fn real(const char *name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void record(const std::string &line) {
  static int fd = -2;
  if (fd == -2) {
    const char *path = setting("FIRSTTEST_HOOK_LOG");
    fd = path == nullptr
             ? -1
             : open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Never on a standard stream's number, which the program may find
    // closed: the log must not take the place of what it opens next.
    if (fd >= 0 && fd <= 2) {
      int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
      close(fd);
      fd = moved;
    }
  }
  if (fd >= 0) {
    std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
  }
}

int flips = 0;

// A line per poll and per flip, unless asked for quiet.
void recordFrame(const std::string &line) {
  static const bool quiet = setting("FIRSTTEST_HOOK_QUIET") != nullptr;
  if (!quiet) {
    record(line);
  }
}

long statusField(const char *name) {
  FILE *status = fopen("/proc/self/status", "r");
  long value = -1;
  char line[256];
  size_t length = strlen(name);
  while (status != nullptr && fgets(line, sizeof line, status) != nullptr) {
    if (strncmp(line, name, length) == 0 && line[length] == ':') {
      value = atol(line + length + 1);
    }
  }
  if (status != nullptr) {
    fclose(status);
  }
  return value;
}

void markFlip() {
  static const std::vector<int> marks = [] {
    std::vector<int> parsed;
    const char *list = setting("FIRSTTEST_HOOK_MARKS");
    std::stringstream in(list != nullptr ? list : "");
    for (std::string mark; std::getline(in, mark, ',');) {
      parsed.push_back(atoi(mark.c_str()));
    }
    return parsed;
  }();
  if (std::find(marks.begin(), marks.end(), flips) != marks.end()) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    record(hooklog::mark(flips, double(now.tv_sec) + double(now.tv_nsec) / 1e9,
                         statusField("VmRSS"), statusField("VmHWM")));
  }
}

// sdl12-compat runs SDL 1.2 programs on SDL 2, whose Linux joystick driver
// reads evdev devices only and has no use for a named pipe. There the hooks
// plug in one of SDL 2's virtual joysticks instead and hand it the button
// records written to the pipe, so that they reach the program through
// SDL 2's own joystick events.
using firsttest::onSdl12Compat;

struct PipeToVirtualJoystick {
  void *sdl2 = nullptr;
  int device = -1;
  int pipe = -1;
  void *joystick = nullptr;

  template <typename Fn> Fn sdl2Function(const char *name) {
    return reinterpret_cast<Fn>(dlsym(sdl2, name));
  }

  void attach() {
    const char *path = setting("SDL_JOYSTICK_DEVICE");
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0 || !S_ISFIFO(info.st_mode) ||
        !onSdl12Compat()) {
      return;
    }
    sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (sdl2 == nullptr) {
      return;
    }
    const char *buttons = setting("FIRSTTEST_HOOK_BUTTONS");
    sdl2Function<int (*)(Uint32)>("SDL_InitSubSystem")(SDL_INIT_JOYSTICK);
    device = sdl2Function<int (*)(int, int, int, int)>(
        "SDL_JoystickAttachVirtual")(0, 2, buttons ? atoi(buttons) : 2, 0);
    pipe = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    record(hooklog::virtualJoystick(device));
  }

  void pump() {
    if (pipe < 0) {
      return;
    }
    // One record a poll: a virtual joystick reports only the state it has at
    // each update, so a press and release handed over together would vanish.
    js_event event;
    if (read(pipe, &event, sizeof event) == sizeof event) {
      if (joystick == nullptr) {
        joystick = sdl2Function<void *(*)(int)>("SDL_JoystickOpen")(device);
      }
      if ((event.type & ~JS_EVENT_INIT) == JS_EVENT_BUTTON) {
        sdl2Function<int (*)(void *, int, Uint8)>(
            "SDL_JoystickSetVirtualButton")(joystick, event.number,
                                            event.value != 0 ? 1 : 0);
      }
    }
  }
} virtualJoystick;

// Whether FreeType takes one of TEXT's glyphs from an embedded bitmap at the
// font's size. SDL_ttf 2.0 keeps its face first in its TTF_Font, and loads
// glyphs with FT_LOAD_DEFAULT, again, after this.
bool drawsFromAnEmbeddedBitmap(TTF_Font *font, const char *text) {
  const FT_Face face = *reinterpret_cast<FT_Face *>(font);
  for (const char *c = text; *c != '\0'; ++c) {
    const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(Uint8(*c)));
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_BITMAP) {
      return true;
    }
  }
  return false;
}

} // namespace

extern "C" {

int SDL_Init(Uint32 flags) {
  record(hooklog::sdlVersion(*SDL_Linked_Version()));
  virtualJoystick.attach();
  int result = real<int (*)(Uint32)>("SDL_Init")(flags);
  record(hooklog::sdlInit(flags, result, static_cast<int>(getpid())));
  const char *stale = setting("FIRSTTEST_HOOK_STALE_ERROR");
  if (result == 0 && stale != nullptr) {
    SDL_SetError("%s", stale);
  }
  return result;
}

void SDL_Quit(void) {
  record(hooklog::sdlQuit());
  real<void (*)()>("SDL_Quit")();
}

int SDL_ShowCursor(int toggle) {
  record(hooklog::showCursor(toggle));
  return real<int (*)(int)>("SDL_ShowCursor")(toggle);
}

SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
  record(hooklog::setVideoMode(width, height, bpp, flags));
  if (failing("SDL_SetVideoMode")) {
    SDL_SetError("no %dx%d display here", width, height);
    return nullptr;
  }
  SDL_Surface *surface = real<SDL_Surface *(*)(int, int, int, Uint32)>(
      "SDL_SetVideoMode")(width, height, bpp, flags);
  if (surface != nullptr) {
    const SDL_PixelFormat *format = surface->format;
    record(hooklog::screen(format->BitsPerPixel, format->Rmask, format->Gmask,
                           format->Bmask));
  }
  return surface;
}

int SDL_NumJoysticks(void) {
  int count = real<int (*)()>("SDL_NumJoysticks")();
  record(hooklog::numJoysticks(count));
  return count;
}

SDL_Joystick *SDL_JoystickOpen(int index) {
  SDL_Joystick *joystick = nullptr;
  if (failing("SDL_JoystickOpen")) {
    SDL_SetError("joystick %d is unplugged", index);
  } else if (failing("SDL_JoystickOpen-silently")) {
    // as the GP2X's own joystick driver fails: no error of its own
  } else {
    joystick = real<SDL_Joystick *(*)(int)>("SDL_JoystickOpen")(index);
  }
  record(hooklog::joystickOpen(index, joystick != nullptr));
  return joystick;
}

int SDL_PollEvent(SDL_Event *event) {
  virtualJoystick.pump();
  firsttest::hooks::pushScriptedEvents(flips);
  static auto pollEvent = real<int (*)(SDL_Event *)>("SDL_PollEvent");
  int result = pollEvent(event);
  if (result == 0) {
    recordFrame(hooklog::pollNone(flips));
  } else if (event != nullptr) {
    bool button =
        event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP;
    recordFrame(
        hooklog::poll(flips, event->type, button ? event->jbutton.button : -1));
  }
  return result;
}

int SDL_Flip(SDL_Surface *surface) {
  static auto flip = real<int (*)(SDL_Surface *)>("SDL_Flip");
  ++flips;
  firsttest::hooks::saveFrame(surface, flips);
  recordFrame(hooklog::flip(flips));
  int result = flip(surface);
  markFlip();
  return result;
}

int TTF_Init(void) {
  record(hooklog::ttfInit());
  return real<int (*)()>("TTF_Init")();
}

void TTF_Quit(void) {
  record(hooklog::ttfQuit());
  real<void (*)()>("TTF_Quit")();
}

TTF_Font *TTF_OpenFont(const char *file, int size) {
  TTF_Font *result =
      real<TTF_Font *(*)(const char *, int)>("TTF_OpenFont")(file, size);
  record(hooklog::ttfOpenFont(file, size, result != nullptr));
  return result;
}

void TTF_CloseFont(TTF_Font *font) {
  record(hooklog::ttfCloseFont());
  real<void (*)(TTF_Font *)>("TTF_CloseFont")(font);
}

SDL_Surface *TTF_RenderText_Blended(TTF_Font *font, const char *text,
                                    SDL_Color fg) {
  static const char *replacement = getenv("FIRSTTEST_HOOK_TEXT");
  if (replacement != nullptr) {
    text = replacement;
  }
  // SDL_ttf 2.0.7 to 2.0.9 read or write past a glyph from a 1-, 2- or 4-bit
  // embedded bitmap: told it runs on one of them, the program must make no
  // text with such a glyph, neither in its font check nor in a frame.
  const SDL_version *linked = TTF_Linked_Version();
  if (SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) <
          SDL_VERSIONNUM(2, 0, 10) &&
      drawsFromAnEmbeddedBitmap(font, text)) {
    fprintf(stderr,
            "sdl_hooks: \"%s\" rendered from embedded bitmaps on SDL_ttf "
            "%d.%d.%d\n",
            text, linked->major, linked->minor, linked->patch);
    abort();
  }
  static auto render =
      real<SDL_Surface *(*)(TTF_Font *, const char *, SDL_Color)>(
          "TTF_RenderText_Blended");
  return render(font, text, fg);
}

// The SDL_ttf release the program is told it runs on, "2.0.7" say, for the
// behaviour of releases that cannot be had here.
const SDL_version *TTF_Linked_Version(void) {
  static SDL_version version = [] {
    SDL_version linked =
        *real<const SDL_version *(*)()>("TTF_Linked_Version")();
    const char *fake = setting("FIRSTTEST_HOOK_TTF_VERSION");
    int major = 0, minor = 0, patch = 0;
    if (fake != nullptr &&
        sscanf(fake, "%d.%d.%d", &major, &minor, &patch) == 3) {
      linked = {Uint8(major), Uint8(minor), Uint8(patch)};
    }
    return linked;
  }();
  return &version;
}

// SDL_ttf 2.0.9 writes past the surface it renders a glyph from a 1-bit
// embedded bitmap into: the program must never render a glyph alone.
SDL_Surface *TTF_RenderGlyph_Shaded(TTF_Font *, Uint16 ch, SDL_Color,
                                    SDL_Color) {
  fprintf(stderr, "sdl_hooks: TTF_RenderGlyph_Shaded called for %u\n",
          unsigned(ch));
  abort();
}

// The hooks take themselves out of the environment before the program hands
// over to another one, which has no use for them (and under qemu-arm could
// not even load them).
int execl(const char *path, const char *arg, ...) {
  std::vector<char *> argv = {const_cast<char *>(arg)};
  va_list args;
  va_start(args, arg);
  while (argv.back() != nullptr) {
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): started just above
    argv.push_back(va_arg(args, char *));
  }
  va_end(args);
  record(hooklog::execl(path));
  unsetenv("LD_PRELOAD");
  return execv(path, argv.data());
}

// SDL asks a joystick device how many buttons it has and drops the events of
// buttons beyond that; a named pipe cannot answer, so answer for it.
int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void *argument = va_arg(args, void *);
  va_end(args);
  const char *buttons = setting("FIRSTTEST_HOOK_BUTTONS");
  struct stat info;
  if (request == JSIOCGBUTTONS && buttons != nullptr && fstat(fd, &info) == 0 &&
      S_ISFIFO(info.st_mode)) {
    *static_cast<unsigned char *>(argument) =
        static_cast<unsigned char>(atoi(buttons));
    return 0;
  }
  return real<int (*)(int, unsigned long, void *)>("ioctl")(fd, request,
                                                            argument);
}

} // extern "C"
