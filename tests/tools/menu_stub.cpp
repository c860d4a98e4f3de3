// Stands in for the GP2X's menu program (/usr/gp2x/gp2xmenu) inside the
// tests' private mount namespace. It writes down how it was started into
// $FIRSTTEST_MENU_RECORD and ends with status 42: its process, folder and
// arguments, a mark the tests put in the environment, what it was handed of
// SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS, how it finds SIGPIPE, which signals
// it finds ignored and pending, and which files it finds open.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The signals of a set, "13,14", or "" for none.
std::string signalList(bool (*inSet)(int)) {
  std::string list;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (inSet(signal)) {
      list += (list.empty() ? "" : ",") + std::to_string(signal);
    }
  }
  return list;
}

// The open descriptors, "0,1,2".
std::string openFiles() {
  std::string list;
  DIR *folder = opendir("/proc/self/fd");
  if (folder == nullptr) {
    return "?";
  }
  std::vector<int> files;
  while (dirent *entry = readdir(folder)) {
    if (entry->d_name[0] != '.' && atoi(entry->d_name) != dirfd(folder)) {
      files.push_back(atoi(entry->d_name));
    }
  }
  closedir(folder);
  std::sort(files.begin(), files.end());
  for (int file : files) {
    list += (list.empty() ? "" : ",") + std::to_string(file);
  }
  return list;
}

} // namespace

int main(int argc, char *argv[]) {
  const std::string files = openFiles(); // before the record is opened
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
  fprintf(out, "ignored=%s\n", signalList([](int signal) {
                                 struct sigaction action = {};
                                 sigaction(signal, nullptr, &action);
                                 return action.sa_handler == SIG_IGN;
                               }).c_str());
  fprintf(out, "pending=%s\n", signalList([](int signal) {
                                 sigset_t pending;
                                 sigpending(&pending);
                                 return sigismember(&pending, signal) == 1;
                               }).c_str());
  fprintf(out, "files=%s\n", files.c_str());
  fclose(out);
  return 42;
}
