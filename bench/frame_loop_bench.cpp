// Measures each target's frame loop under SDL's dummy video driver and
// prints Markdown table rows:
//   frame_loop_bench LABEL FRAMES [LONG]
// For FRAMES frames, the best of three runs: frames per second of the program
// and of the floor (bench_floor: fill and flip only, then with the text
// renders), the program's rate over the text floor's (1.00: no overhead of its
// own), the time from starting the process to its first flip, and its peak
// resident memory. With LONG, resident memory after 20,000 and after LONG
// frames as well. Runs the build that FIRSTTEST_PROGRAM_DIR /
// FIRSTTEST_LAUNCHER name, as the tests do.
#include "program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace firsttest;

namespace {

Result::Mark markAt(const Result &r, int flip) {
  for (const Result::Mark &mark : r.marks()) {
    if (mark.flip == flip) {
      return mark;
    }
  }
  return {};
}

double now() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Result runProgram(Target target, int frames, const std::string &marks) {
  Options options{target, std::to_string(frames) + ":quit"};
  options.frames = false;
  options.timeoutSeconds = 3600;
  options.env = {"FIRSTTEST_HOOK_QUIET=1", "FIRSTTEST_HOOK_MARKS=" + marks};
  Result r = run(options);
  if (r.status != 0) {
    fprintf(stderr, "frame_loop_bench: %s\n", r.summary().c_str());
    exit(1);
  }
  return r;
}

double floorSeconds(Target target, const char *mode, int frames) {
  Options options{target};
  const char *programs = getenv("FIRSTTEST_PROGRAM_DIR");
  options.command = launched(
      std::string(programs != nullptr ? programs : FIRSTTEST_BENCH_DIR) +
      "/bench_floor");
  options.args = {targetName(target), mode, std::to_string(frames)};
  options.frames = false;
  options.timeoutSeconds = 3600;
  Result r = run(options);
  if (r.status != 0) {
    fprintf(stderr, "bench_floor: %s\n", r.summary().c_str());
    exit(1);
  }
  return atof(r.out.c_str());
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc < 3) {
    fprintf(stderr, "usage: frame_loop_bench LABEL FRAMES [LONG]\n");
    return 2;
  }
  std::string label = argv[1];
  int frames = atoi(argv[2]);
  int longRun = argc > 3 ? atoi(argv[3]) : 0;

  for (Target target : {Target::Handheld, Target::Desktop}) {
    // The best of three runs each, so that a busy moment of the machine
    // does not count against one of them.
    double fps = 0, fillFps = 0, textFps = 0, startup = 1e9;
    long hwm = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Flip 1 starts the measured frames; flip frames + 1 ends them.
      double started = now();
      Result r = runProgram(target, frames, "1," + std::to_string(frames + 1));
      Result::Mark first = markAt(r, 1), last = markAt(r, frames + 1);
      fps = std::max(fps, frames / (last.time - first.time));
      startup = std::min(startup, first.time - started);
      hwm = std::max(hwm, last.hwm);
      fillFps =
          std::max(fillFps, frames / floorSeconds(target, "fill", frames));
      textFps =
          std::max(textFps, frames / floorSeconds(target, "text", frames));
    }
    printf("| %s | %s | %.0f | %.0f | %.0f | %.2f | %.1f | %ld |\n",
           label.c_str(), targetName(target), fps, fillFps, textFps,
           fps / textFps, startup * 1000, hwm);
    fflush(stdout);
  }
  if (longRun > 0) {
    printf("\n| build | target | RSS after 20,000 frames (KB) | RSS after "
           "%d frames (KB) | growth (KB) |\n|---|---|---|---|---|\n",
           longRun);
    for (Target target : {Target::Handheld, Target::Desktop}) {
      Result r =
          runProgram(target, longRun, "20000," + std::to_string(longRun));
      Result::Mark early = markAt(r, 20000), late = markAt(r, longRun);
      printf("| %s | %s | %ld | %ld | %ld |\n", label.c_str(),
             targetName(target), early.rss, late.rss, late.rss - early.rss);
      fflush(stdout);
    }
  }
  return 0;
}
