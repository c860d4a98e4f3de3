// Writes the tests' fixture fonts (Font's altered kinds) into a folder, as
// seeds for the font fuzzers.
#include "program.h"

#include <cstdio>
#include <fstream>
#include <string>

using firsttest::Font;

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (int kind = int(Font::UnsafeKerning);
       kind <= int(Font::HugeGlyphs); ++kind) {
    const std::string path =
        std::string(argv[1]) + "/fixture-" + std::to_string(kind) + ".ttf";
    std::ofstream file(path, std::ios::binary);
    file << firsttest::fixtureFont(Font(kind));
    if (!file) {
      fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
