// Writes the tests' fixture fonts (Font's altered kinds) as inputs for the
// font fuzzers: those the program draws with both targets' texts as seeds,
// those it refuses (tests/robustness_test.cpp says why) as inputs that must
// keep passing.
#include "program.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

using firsttest::Font;

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s SEEDS-FOLDER REFUSED-FOLDER\n", argv[0]);
    return 2;
  }
  const Font refused[] = {Font::UnsafeKerning,
                          Font::SmallBackwardKerning,
                          Font::SecondTextKernedBack,
                          Font::NegativeLineHeight,
                          Font::NoLineHeight,
                          Font::BlankTexts,
                          Font::ZeroAdvancesNoApostrophe,
                          Font::CrossStreamUnsafeKerning,
                          Font::WoffUnsafeKerning,
                          Font::WoffWithoutHorizontalHeader,
                          Font::SmallBackwardKerningToTheTopRow,
                          Font::HugeGlyphs,
                          Font::OneHugeGlyph,
                          Font::UnrenderableGlyph};
  for (int kind = int(Font::UnsafeKerning); kind <= int(Font::EmbeddedBitmaps);
       ++kind) {
    if (Font(kind) == Font::Bitmap) {
      continue; // not an altered font
    }
    const bool seed = std::find(std::begin(refused), std::end(refused),
                                Font(kind)) == std::end(refused);
    const std::string path = std::string(argv[seed ? 1 : 2]) + "/fixture-" +
                             std::to_string(kind) + ".ttf";
    std::ofstream file(path, std::ios::binary);
    file << firsttest::fixtureFont(Font(kind));
    if (!file) {
      fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
