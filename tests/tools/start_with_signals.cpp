// Starts a program with signals blocked and ignored, as a launcher may leave
// them, after whatever set up its surroundings (a shell may clear the
// blocked signals it was handed):
//   start_with_signals BLOCKED IGNORED PROGRAM [ARGUMENT...]
// each a comma-separated list of signal numbers, or "-" for none.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Calls act for each signal of a list.
void eachSignal(char *list, void (*act)(int)) {
  if (strcmp(list, "-") == 0) {
    return;
  }
  for (char *number = strtok(list, ","); number != nullptr;
       number = strtok(nullptr, ",")) {
    act(atoi(number));
  }
}

sigset_t blocked;

} // namespace

int main(int argc, char *argv[]) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s BLOCKED IGNORED PROGRAM [ARGUMENT...]\n",
            argv[0]);
    return 126;
  }
  sigemptyset(&blocked);
  eachSignal(argv[1], [](int signal) { sigaddset(&blocked, signal); });
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  eachSignal(argv[2], [](int signal) { ::signal(signal, SIG_IGN); });
  execvp(argv[3], argv + 3);
  perror(argv[3]);
  return 127;
}
