// Built in every tree, against the FreeType its SDL_ttf is built on: the
// module's own record of the start of FreeType's face and glyph slot (what
// its font check reads of them) must lie as FreeType's header lays them out.
// Nothing runs; a difference fails the build.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>

#define main firsttest_main
#include "../src/main.cpp" // NOLINT(bugprone-suspicious-include): the module itself
#undef main

static_assert(offsetof(FaceRecord, faceFlags) ==
                  offsetof(FT_FaceRec, face_flags),
              "the face's flags");
static_assert(offsetof(FaceRecord, glyph) == offsetof(FT_FaceRec, glyph),
              "the face's glyph slot");
static_assert(offsetof(GlyphSlotRecord, format) ==
                  offsetof(FT_GlyphSlotRec, format),
              "the glyph's format");
static_assert(offsetof(GlyphSlotRecord, bitmap) ==
                  offsetof(FT_GlyphSlotRec, bitmap),
              "the glyph's bitmap");
static_assert(offsetof(BitmapRecord, rows) == offsetof(FT_Bitmap, rows) &&
                  offsetof(BitmapRecord, width) == offsetof(FT_Bitmap, width),
              "the bitmap's rows and width");
static_assert(kScalableFace == FT_FACE_FLAG_SCALABLE &&
                  kFixedSizesFace == FT_FACE_FLAG_FIXED_SIZES &&
                  kKerningFace == FT_FACE_FLAG_KERNING,
              "the face flags");
static_assert(kLoadAsSdlTtf == FT_LOAD_DEFAULT &&
                  kLoadAndRender == FT_LOAD_RENDER &&
                  kDefaultKerning == FT_KERNING_DEFAULT &&
                  kBitmapGlyph == FT_GLYPH_FORMAT_BITMAP,
              "the load flags, the kerning mode and the bitmap format");
