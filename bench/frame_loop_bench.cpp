// Measures each target's frame loop under SDL's dummy video driver and
// prints Markdown table rows:
//   frame_loop_bench LABEL FRAMES PAIRS COUNTED [LONG]
// It runs the build that FIRSTTEST_PROGRAM_DIR / FIRSTTEST_LAUNCHER name, as
// the tests do, with the hooks preloaded and quiet. The program and its
// floor (bench_floor: the fill and flip only, and with the text renders) are
// launched alike and timed alike, by the hooks' marks from the end of their
// first flip to the end of flip FRAMES + 1: FRAMES frames, the first frame's
// glyph loading and the start-up left out of both. They run in PAIRS
// interleaved pairs (the program first, then the floor first), and each
// column is the median over the pairs; the time ratio is each pair's
// program time over its text floor's, as median (lowest-highest).
//
// Times move with the machine's load; instruction counts do not. They are
// counted in runs of COUNTED and 2 x COUNTED frames, the difference over
// COUNTED giving a frame's instructions without start-up and shutdown:
// natively by Valgrind's callgrind, under qemu-arm by the plugin
// FIRSTTEST_QEMU_PLUGIN names (bench/qemu_insn_count.cpp). From the ARM
// count follows an estimate for the GP2X's 200 MHz ARM920T at kGp2xCpi
// cycles an instruction (the README says why), which leaves out memory
// stalls and the flip to the real framebuffer.
//
// COUNTED 0 leaves the counts out. With LONG, resident memory after 20,000
// and after LONG frames as well.
#include "program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace firsttest;

namespace {

const double kGp2xHz = 200e6;
const double kGp2xCpi = 1.5;

Result::Mark markAt(const Result &r, int flip) {
  for (const Result::Mark &mark : r.marks()) {
    if (mark.flip == flip) {
      return mark;
    }
  }
  fprintf(stderr, "frame_loop_bench: no mark at flip %d: %s\n", flip,
          r.summary().c_str());
  exit(1);
}

double now() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What runs: the target's program, or the floor in one of its modes.
enum class Subject { Program, TextFloor, FillFloor };

Options optionsFor(Target target, Subject subject, int frames,
                   const std::string &marks) {
  Options options{target};
  options.frames = false;
  options.timeoutSeconds = 3600;
  options.env = {"FIRSTTEST_HOOK_QUIET=1", "FIRSTTEST_HOOK_MARKS=" + marks};
  if (subject == Subject::Program) {
    options.events = std::to_string(frames) + ":quit";
  } else {
    const char *programs = getenv("FIRSTTEST_PROGRAM_DIR");
    options.command = launched(
        std::string(programs != nullptr ? programs : FIRSTTEST_BENCH_DIR) +
        "/bench_floor");
    options.args = {targetName(target),
                    subject == Subject::TextFloor ? "text" : "fill",
                    std::to_string(frames)};
  }
  return options;
}

Result runOrExit(const Options &options) {
  Result r = run(options);
  if (r.status != 0) {
    fprintf(stderr, "frame_loop_bench: %s\n", r.summary().c_str());
    exit(1);
  }
  return r;
}

struct Timed {
  double seconds; // FRAMES frames
  double startup; // from starting the process to its first flip
  long hwm;
};

Timed timed(Target target, Subject subject, int frames) {
  // The program shows FRAMES + 1 red frames before it stops; the floor is
  // asked for as many.
  Options options = optionsFor(
      target, subject, subject == Subject::Program ? frames : frames + 1,
      "1," + std::to_string(frames + 1));
  double started = now();
  Result r = runOrExit(options);
  Result::Mark first = markAt(r, 1), last = markAt(r, frames + 1);
  return {last.time - first.time, first.time - started, last.hwm};
}

// The instructions a run executes, counted as the build allows.
double instructions(Target target, Subject subject, int frames) {
  Options options = optionsFor(target, subject, frames, "");
  std::string counted = std::filesystem::temp_directory_path() /
                        ("frame_loop_bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(counted);
  std::filesystem::create_directories(counted);
  if (const char *plugin = getenv("FIRSTTEST_QEMU_PLUGIN")) {
    options.env.push_back(std::string("QEMU_PLUGIN=file=") + plugin +
                          ",out=" + counted + "/count");
  } else {
    std::vector<std::string> command = {
        "valgrind", "--tool=callgrind", "--trace-children=yes",
        "--callgrind-out-file=" + counted + "/callgrind.%p"};
    const std::vector<std::string> program = options.command.empty()
                                                 ? launched(programPath(target))
                                                 : options.command;
    command.insert(command.end(), program.begin(), program.end());
    options.command = command;
  }
  runOrExit(options);
  double total = 0;
  for (const auto &entry : std::filesystem::directory_iterator(counted)) {
    std::ifstream file(entry.path());
    for (std::string line; std::getline(file, line);) {
      if (entry.path().filename() == "count") {
        total += std::stod(line);
      } else if (line.rfind("summary: ", 0) == 0) {
        total += std::stod(line.substr(9));
      }
    }
  }
  std::filesystem::remove_all(counted);
  return total;
}

double perFrame(Target target, Subject subject, int frames) {
  return (instructions(target, subject, 2 * frames) -
          instructions(target, subject, frames)) /
         frames;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc < 5) {
    fprintf(stderr,
            "usage: frame_loop_bench LABEL FRAMES PAIRS COUNTED [LONG]\n");
    return 2;
  }
  std::string label = argv[1];
  int frames = atoi(argv[2]);
  int pairs = atoi(argv[3]);
  int counted = atoi(argv[4]);
  int longRun = argc > 5 ? atoi(argv[5]) : 0;
  const bool arm = getenv("FIRSTTEST_QEMU_PLUGIN") != nullptr;

  for (Target target : {Target::Handheld, Target::Desktop}) {
    fprintf(stderr, "==> measuring %s, %s: %d pair%s of %d frames%s\n",
            label.c_str(), targetName(target), pairs, pairs == 1 ? "" : "s",
            frames, counted > 0 ? ", then its instructions" : "");
    std::vector<double> program, text, fill, ratios, startups;
    long hwm = 0;
    for (int pair = 0; pair < pairs; ++pair) {
      Timed p{}, t{};
      if (pair % 2 == 0) {
        p = timed(target, Subject::Program, frames);
        t = timed(target, Subject::TextFloor, frames);
      } else {
        t = timed(target, Subject::TextFloor, frames);
        p = timed(target, Subject::Program, frames);
      }
      fill.push_back(frames /
                     timed(target, Subject::FillFloor, frames).seconds);
      program.push_back(frames / p.seconds);
      text.push_back(frames / t.seconds);
      ratios.push_back(p.seconds / t.seconds);
      startups.push_back(p.startup);
      hwm = std::max(hwm, p.hwm);
    }
    // COUNTED 0: times only.
    std::string counts = "— | — | —", estimate = "—";
    if (counted > 0) {
      const double programInstructions =
          perFrame(target, Subject::Program, counted);
      const double floorInstructions =
          perFrame(target, Subject::TextFloor, counted);
      char cells[128];
      snprintf(cells, sizeof cells, "%.0f | %.0f | %.3f", programInstructions,
               floorInstructions, programInstructions / floorInstructions);
      counts = cells;
      if (arm) {
        estimate = std::to_string(
            static_cast<long>(kGp2xHz / (kGp2xCpi * programInstructions)));
      }
    }
    printf("| %s | %s | %.0f | %.0f | %.0f | %.2f (%.2f–%.2f) | %s | %s | "
           "%.1f | %ld |\n",
           label.c_str(), targetName(target), median(program), median(fill),
           median(text), median(ratios),
           *std::min_element(ratios.begin(), ratios.end()),
           *std::max_element(ratios.begin(), ratios.end()), counts.c_str(),
           estimate.c_str(), median(startups) * 1000, hwm);
    fflush(stdout);
  }
  if (longRun > 0) {
    printf("\n| build | target | RSS after 20,000 frames (KB) | RSS after "
           "%d frames (KB) | growth (KB) |\n|---|---|---|---|---|\n",
           longRun);
    for (Target target : {Target::Handheld, Target::Desktop}) {
      fprintf(stderr, "==> measuring %s, %s: a run of %d frames\n",
              label.c_str(), targetName(target), longRun);
      Options options = optionsFor(target, Subject::Program, longRun,
                                   "20000," + std::to_string(longRun));
      Result r = runOrExit(options);
      Result::Mark early = markAt(r, 20000), late = markAt(r, longRun);
      printf("| %s | %s | %ld | %ld | %ld |\n", label.c_str(),
             targetName(target), early.rss, late.rss, late.rss - early.rss);
      fflush(stdout);
    }
  }
  return 0;
}
