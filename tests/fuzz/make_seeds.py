#!/usr/bin/env python3
"""Small real fonts as seeds for the font fuzzers: each font given cut down
(fontTools' subsetter) to the glyphs of the program's texts, its kern table
kept, and a TrueType collection of the first two.

Usage: make_seeds.py FOLDER FONT..."""
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

TEXTS = ("First test program. Press start to exit "
         "Quillane's Test Program. Press CTRL-C to exit Shutting down...")


def main():
    folder, fonts = Path(sys.argv[1]), sys.argv[2:]
    made = []
    for font in fonts:
        options = subset.Options()
        options.legacy_kern = True
        options.notdef_outline = True
        options.layout_features = ["*"]
        cut = subset.load_font(font, options)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=TEXTS)
        subsetter.subset(cut)
        path = folder / f"subset-{Path(font).stem}.ttf"
        subset.save_font(cut, str(path), options)
        made.append(path)
    collection = TTCollection()
    collection.fonts = [TTFont(str(path)) for path in made[:2]]
    collection.save(str(folder / "collection.ttc"))


if __name__ == "__main__":
    main()
