// Stands in for the GP2X's menu program (/usr/gp2x/gp2xmenu) inside the
// tests' private mount namespace. It writes down how it was started into
// $FIRSTTEST_MENU_RECORD and ends with status 42: its process, folder and
// arguments, a mark the tests put in the environment, what it was handed of
// SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS and how it finds SIGPIPE.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char *argv[]) {
  const char *record = getenv("FIRSTTEST_MENU_RECORD");
  FILE *out = record != nullptr ? fopen(record, "w") : nullptr;
  if (out == nullptr) {
    return 1;
  }
  char cwd[4096];
  fprintf(out, "pid=%d\n", static_cast<int>(getpid()));
  fprintf(out, "cwd=%s\n", getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
  fprintf(out, "argc=%d\n", argc);
  for (int i = 0; i < argc; ++i) {
    fprintf(out, "argv[%d]=%s\n", i, argv[i]);
  }
  const char *mark = getenv("FIRSTTEST_MENU_MARK");
  fprintf(out, "mark=%s\n", mark != nullptr ? mark : "");
  const char *background = getenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  fprintf(out, "background=%s\n",
          background != nullptr ? background : "(unset)");
  struct sigaction pipe = {};
  sigaction(SIGPIPE, nullptr, &pipe);
  fprintf(out, "sigpipe=%s\n",
          pipe.sa_handler == SIG_DFL   ? "default"
          : pipe.sa_handler == SIG_IGN ? "ignored"
                                       : "caught");
  fclose(out);
  return 42;
}
