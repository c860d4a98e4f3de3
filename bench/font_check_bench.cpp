// How long the program's font check takes for a font, beside what SDL_ttf
// takes to open it and draw the texts once, the start-up's other share that
// grows with the font:
//   font_check_bench_TARGET FONT [RUNS]
// LoadFont opens the font and checks it; the check's time is the
// difference, the medians of runs taken in turns. The glyphs the check has
// SDL_ttf load are the ones the texts need anyway.
//   font_check_bench_TARGET FONT once opened|checked
// does one of the two once and ends, for an instruction count of each
// (scripts/bench.sh, under qemu-arm).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#define main firsttest_main
#include "../src/main.cpp" // NOLINT(bugprone-suspicious-include): the module itself
#undef main

namespace {

double milliseconds(void (*step)()) {
  const auto started = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - started)
      .count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The texts drawn once each, as the first frames draw them: SDL_ttf loads
// their glyphs then, or finds them loaded by the check.
void drawTexts(TTF_Font *with) {
  const SDL_Color black = {0, 0, 0, 0};
  for (size_t i = 0; i <= kFrameTextCount; ++i) {
    const char *text =
        i < kFrameTextCount ? kFrameTexts[i].text : kShutdownText;
    if (SDL_Surface *drawn = TTF_RenderText_Blended(with, text, black)) {
      SDL_FreeSurface(drawn);
    }
  }
}

void openAndClose() {
  TTF_Font *opened = TTF_OpenFont(kFontPath, kFontSize);
  if (opened != NULL) {
    drawTexts(opened);
    TTF_CloseFont(opened);
  }
}

bool accepted = false;

void loadAndClose() {
  LoadFont(kFontSize);
  accepted = font != NULL;
  if (font != NULL) {
    drawTexts(font);
    TTF_CloseFont(font);
    font = NULL;
  }
}

} // namespace

int main(int argc, char **argv) {
  const bool once = argc == 4 && std::string(argv[2]) == "once";
  if (argc < 2 || argc > 4 || (argc == 4 && !once)) {
    fprintf(stderr, "usage: %s FONT [RUNS | once opened|checked]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path fontFile = std::filesystem::absolute(argv[1]);
  const int runs = argc == 3 ? std::max(1, atoi(argv[2])) : 20;
  // The font at ./data/arial.ttf, in a folder of our own.
  std::string folder =
      (std::filesystem::temp_directory_path() / "font-check-bench-XXXXXX")
          .string();
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) {
    perror("mkdtemp");
    return 2;
  }
  std::filesystem::create_directory("data");
  std::filesystem::create_symlink(fontFile, "data/arial.ttf");
  TTF_Init();
  // In turns, so that both meet the same caches.
  std::vector<double> opens, loads;
  if (once) {
    (std::string(argv[3]) == "checked" ? loadAndClose : openAndClose)();
  }
  for (int run = 0; !once && run < runs; ++run) {
    opens.push_back(milliseconds(openAndClose));
    loads.push_back(milliseconds(loadAndClose));
  }
  TTF_Quit();
  std::filesystem::remove("data/arial.ttf");
  std::filesystem::remove("data");
  chdir("/");
  std::filesystem::remove(folder);
  if (once) {
    return 0;
  }
  const double open = median(opens), load = median(loads);
  printf("%s (%ju bytes): TTF_OpenFont and the texts drawn %.2f ms, "
         "LoadFont and the same %.2f ms, so the check %.2f ms; %s\n",
         fontFile.filename().c_str(),
         static_cast<uintmax_t>(std::filesystem::file_size(fontFile)), open,
         load, load - open, accepted ? "accepted" : "refused");
  return 0;
}
