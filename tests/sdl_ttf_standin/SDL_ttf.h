/* A stand-in for SDL_ttf 2.0 for the Windows build in CI only, where no
 * SDL_ttf can be had: the calls the program makes, on FreeType. Never
 * installed or packaged; a real SDL_ttf replaces it everywhere else. */
#ifndef FIRSTTEST_SDL_TTF_STANDIN_H
#define FIRSTTEST_SDL_TTF_STANDIN_H

#include <SDL.h>

/* The SDL_ttf whose calls it offers. */
#define SDL_TTF_MAJOR_VERSION 2
#define SDL_TTF_MINOR_VERSION 0
#define SDL_TTF_PATCHLEVEL 7

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _TTF_Font TTF_Font;

int TTF_Init(void);
void TTF_Quit(void);
TTF_Font *TTF_OpenFont(const char *file, int ptsize);
void TTF_CloseFont(TTF_Font *font);
int TTF_FontAscent(const TTF_Font *font);
int TTF_GlyphMetrics(TTF_Font *font, Uint16 ch, int *minx, int *maxx, int *miny,
                     int *maxy, int *advance);
int TTF_SizeText(TTF_Font *font, const char *text, int *w, int *h);
/* Latin-1 text as a 32-bit surface: the colour everywhere, coverage as
 * per-pixel alpha; NULL for an empty string. */
SDL_Surface *TTF_RenderText_Blended(TTF_Font *font, const char *text,
                                    SDL_Color fg);
/* The release it stands for, SDL_TTF_*_VERSION. */
const SDL_version *TTF_Linked_Version(void);
/* A glyph's bitmap as an 8-bit surface of its size, coverage from bg to
 * fg (the palette is left as it is). */
SDL_Surface *TTF_RenderGlyph_Shaded(TTF_Font *font, Uint16 ch, SDL_Color fg,
                                    SDL_Color bg);

#ifdef __cplusplus
}
#endif

#endif
