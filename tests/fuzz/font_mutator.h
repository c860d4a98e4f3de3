// Mutations made on a font's structure, on the glyphs of the program's own
// texts: what byte mutations rarely make, and what the font check is for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Mutates data (size bytes, room for maxSize) in one of the ways the check
// must judge, chosen by seed; returns the new size, or 0 when the font has
// nothing that way applies to.
size_t mutateFontStructure(uint8_t *data, size_t size, size_t maxSize,
                           unsigned seed,
                           const std::vector<const char *> &texts);
