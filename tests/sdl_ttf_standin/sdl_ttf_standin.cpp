// The SDL_ttf stand-in (see SDL_ttf.h): glyphs laid out on the font's
// baseline, rendered anti-aliased by FreeType.
#include "SDL_ttf.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// The font handle: one FreeType face, already set to its size, and two measures in whole pixels
// worked out once when the font is opened. The layout hangs each glyph from ascent, and height is
// the height of every text surface, whatever the text. The handle owns the face.
struct _TTF_Font {
  FT_Face face;
  int ascent;
  int height;
};

namespace {

FT_Library library = nullptr;

// FreeType measures in 64ths of a pixel. Adding 63 before the shift rounds up: 64 gives 1, 65
// gives 2. The plain shift rounds down, for negative values too: -1 gives -1.
int ceil26_6(FT_Long value) { return static_cast<int>((value + 63) >> 6); }
int floor26_6(FT_Long value) { return static_cast<int>(value >> 6); }

// Lays the text out; with a surface, also draws each glyph's coverage into
// its alpha channel. Returns the width the text needs.
int layOut(TTF_Font *font, const char *text, SDL_Surface *surface) {
  FT_Face face = font->face;
  // pen is where the next glyph's origin goes; width is the rightmost bitmap edge so far.
  int pen = 0, width = 0;
  FT_UInt previous = 0;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text);
       *c != '\0'; ++c) {
    FT_UInt glyph = FT_Get_Char_Index(face, *c);
    // Index 0 is the font's missing-glyph box, which takes no part in kerning; it also marks that
    // there is no glyph before the first.
    if (FT_HAS_KERNING(face) && previous != 0 && glyph != 0) {
      FT_Vector kerning;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning);
      pen += static_cast<int>(kerning.x >> 6);
    }
    previous = glyph;
    // A glyph that cannot be loaded is left out and takes no room.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_RENDER) != 0) {
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    int left = pen + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline, rows count downwards: with an ascent of 12 and
    // a bitmap_top of 9, the glyph starts on row 3.
    int top = font->ascent - slot->bitmap_top;
    if (surface != nullptr) {
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        int y = top + static_cast<int>(row);
        // Glyphs may reach above the ascent or below the height; those rows are clipped, as are
        // columns further down, so nothing is written outside the surface.
        if (y < 0 || y >= surface->h) {
          continue;
        }
        Uint32 *pixels = reinterpret_cast<Uint32 *>(
            static_cast<Uint8 *>(surface->pixels) + y * surface->pitch);
        for (unsigned column = 0; column < bitmap.width; ++column) {
          int x = left + static_cast<int>(column);
          Uint8 coverage = bitmap.buffer[row * bitmap.pitch + column];
          if (x >= 0 && x < surface->w && coverage != 0) {
            // Where glyphs overlap their coverage adds up, capped so that it cannot spill out of
            // the top byte: 200 and 100 give 255. The colour bits stay.
            Uint32 alpha = (pixels[x] >> 24) + coverage;
            pixels[x] = (pixels[x] & 0x00ffffff) | (alpha > 255 ? 255u : alpha)
                                                       << 24;
          }
        }
      }
    }
    if (left + static_cast<int>(bitmap.width) > width) {
      width = left + static_cast<int>(bitmap.width);
    }
    pen += static_cast<int>(slot->advance.x >> 6);
  }
  // The last glyph may reach past its advance, or a trailing space may advance past the last pixel
  // drawn, so the larger of the two counts.
  return pen > width ? pen : width;
}

} // namespace

extern "C" {

int TTF_Init(void) {
  if (library == nullptr && FT_Init_FreeType(&library) != 0) {
    SDL_SetError("Couldn't init FreeType engine");
    return -1;
  }
  return 0;
}

void TTF_Quit(void) {
  // Fonts must be closed before this: FT_Done_FreeType frees the library's faces as well, and
  // TTF_CloseFont would then free one again. The null lets TTF_Init start afresh.
  if (library != nullptr) {
    FT_Done_FreeType(library);
    library = nullptr;
  }
}

TTF_Font *TTF_OpenFont(const char *file, int ptsize) {
  FT_Face face;
  if (library == nullptr || FT_New_Face(library, file, 0, &face) != 0) {
    SDL_SetError("Couldn't open %s", file);
    return nullptr;
  }
  // At the default 72 dpi a point is a pixel, so size 12 means 12 pixels to the em. No handle owns
  // the face yet, so a failure must release it here.
  if (!FT_IS_SCALABLE(face) || FT_Set_Char_Size(face, 0, ptsize * 64, 0, 0)) {
    FT_Done_Face(face);
    SDL_SetError("Couldn't set font size");
    return nullptr;
  }
  FT_Fixed scale = face->size->metrics.y_scale;
  TTF_Font *font = new TTF_Font;
  font->face = face;
  font->ascent = ceil26_6(FT_MulFix(face->ascender, scale));
  // The descender is normally negative, so subtracting it adds the part below the baseline: an
  // ascent of 11 and a descender of -2.5 pixels, rounded up to -2, give 11 + 2 + 1 = 14.
  font->height = font->ascent - ceil26_6(FT_MulFix(face->descender, scale)) + 1;
  return font;
}

void TTF_CloseFont(TTF_Font *font) {
  if (font != nullptr) {
    FT_Done_Face(font->face);
    delete font;
  }
}

int TTF_FontAscent(const TTF_Font *font) { return font->ascent; }

int TTF_GlyphMetrics(TTF_Font *font, Uint16 ch, int *minx, int *maxx, int *miny,
                     int *maxy, int *advance) {
  FT_Face face = font->face;
  // A character the font lacks maps to glyph 0 and yields that box's metrics; only a failed load
  // is an error. The box is then rounded outwards to whole pixels.
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_DEFAULT) != 0) {
    SDL_SetError("Couldn't find glyph");
    return -1;
  }
  const FT_Glyph_Metrics &metrics = face->glyph->metrics;
  *minx = floor26_6(metrics.horiBearingX);
  *maxx = ceil26_6(metrics.horiBearingX + metrics.width);
  *miny = floor26_6(metrics.horiBearingY - metrics.height);
  *maxy = ceil26_6(metrics.horiBearingY);
  *advance = ceil26_6(metrics.horiAdvance);
  return 0;
}

int TTF_SizeText(TTF_Font *font, const char *text, int *w, int *h) {
  *w = layOut(font, text, nullptr);
  *h = font->height;
  return 0;
}

SDL_Surface *TTF_RenderText_Blended(TTF_Font *font, const char *text,
                                    SDL_Color fg) {
  // Two passes over the same layout: the first finds the width the surface needs, the second draws
  // into it.
  int width = layOut(font, text, nullptr);
  if (width <= 0) {
    SDL_SetError("Text has zero width");
    return nullptr;
  }
  // Alpha must sit in the top byte, because the layout shifts by 24 to reach it.
  SDL_Surface *surface =
      SDL_CreateRGBSurface(SDL_SWSURFACE, width, font->height, 32, 0x00ff0000,
                           0x0000ff00, 0x000000ff, 0xff000000);
  if (surface == nullptr) {
    return nullptr;
  }
  Uint32 colour = (Uint32(fg.r) << 16) | (Uint32(fg.g) << 8) | fg.b;
  for (int y = 0; y < surface->h; ++y) {
    Uint32 *row = reinterpret_cast<Uint32 *>(
        static_cast<Uint8 *>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      // Alpha starts at 0, so a pixel stays transparent until a glyph covers it.
      row[x] = colour;
    }
  }
  layOut(font, text, surface);
  return surface;
}

SDL_Surface *TTF_RenderGlyph_Shaded(TTF_Font *font, Uint16 ch, SDL_Color,
                                    SDL_Color) {
  FT_Face face = font->face;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch),
                    FT_LOAD_DEFAULT | FT_LOAD_RENDER) != 0) {
    SDL_SetError("Couldn't find glyph");
    return nullptr;
  }
  const FT_Bitmap &bitmap = face->glyph->bitmap;
  SDL_Surface *surface = SDL_CreateRGBSurface(SDL_SWSURFACE, int(bitmap.width),
                                              int(bitmap.rows), 8, 0, 0, 0, 0);
  // Copied row by row, as the surface's pitch may be padded differently from the bitmap's. Without
  // a surface the loop is skipped and null is returned.
  for (unsigned row = 0; surface != nullptr && row < bitmap.rows; ++row) {
    SDL_memcpy(static_cast<Uint8 *>(surface->pixels) + row * surface->pitch,
               bitmap.buffer + row * bitmap.pitch, bitmap.width);
  }
  return surface;
}

} // extern "C"

const SDL_version *TTF_Linked_Version(void) {
  static const SDL_version version = {SDL_TTF_MAJOR_VERSION,
                                      SDL_TTF_MINOR_VERSION,
                                      SDL_TTF_PATCHLEVEL};
  return &version;
}
