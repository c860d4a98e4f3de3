// Stands in for the GP2X's menu program (/usr/gp2x/gp2xmenu) inside the
// tests' private mount namespace. It writes down how it was started into
// $FIRSTTEST_MENU_RECORD and ends with status 42.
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
  fclose(out);
  return 42;
}
