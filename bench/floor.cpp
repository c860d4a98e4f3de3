// The floor under the frame loop: what any program showing these frames must
// do, and nothing else, for FRAMES frames.
//   bench_floor handheld|desktop fill|text FRAMES
//   fill  fill the display red and flip it
//   text  the same, with the target's texts rendered and blitted
// It is timed as the program is, by the preloaded hooks' marks at its flips
// (frame_loop_bench).
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[]) {
  if (argc != 4) {
    fprintf(stderr, "usage: bench_floor handheld|desktop fill|text FRAMES\n");
    return 2;
  }
  bool desktop = strcmp(argv[1], "desktop") == 0;
  bool text = strcmp(argv[2], "text") == 0;
  long frames = atol(argv[3]);
  const char *lines[] = {
      desktop ? "Quillane's Test Program." : "First test program.",
      desktop ? "Press CTRL-C to exit" : "Press start to exit"};

  if (SDL_Init(SDL_INIT_VIDEO) < 0 || TTF_Init() < 0) {
    fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, 0);
  TTF_Font *font = TTF_OpenFont("./data/arial.ttf", 12);
  if (screen == nullptr || font == nullptr) {
    fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 1;
  }
  Uint32 red = SDL_MapRGB(screen->format, 255, 0, 0);
  SDL_Color black = {0, 0, 0, 0}, white = {255, 255, 255, 0};

  for (long frame = 0; frame < frames; ++frame) {
    SDL_FillRect(screen, nullptr, red);
    for (int line = 0; text && line < 2; ++line) {
      // The desktop draws each line twice: its shadow, then the line.
      for (int copy = desktop ? 0 : 1; copy < 2; ++copy) {
        SDL_Surface *rendered = TTF_RenderText_Blended(
            font, lines[line], desktop && copy == 1 ? white : black);
        SDL_Rect at = {Sint16(10 - (desktop && copy == 1)),
                       Sint16(10 + 20 * line - (desktop && copy == 1)), 0, 0};
        SDL_UpperBlit(rendered, nullptr, screen, &at);
        SDL_FreeSurface(rendered);
      }
    }
    SDL_Flip(screen);
  }
  TTF_CloseFont(font);
  TTF_Quit();
  SDL_Quit();
  return 0;
}
