#!/usr/bin/env python3
"""Small real fonts as seeds for the font fuzzers: each font given cut down
(fontTools' subsetter) to the glyphs of the program's texts, its kern table
kept; a TrueType collection of the first two; the first as a CFF
(PostScript outline) font; and a BDF bitmap font, as its text.

Usage: make_seeds.py FOLDER [--classes=FOLDER] FONT...
With --classes, also each kind of font, sound and unsafe, for the font
classes test (font_classes_test.sh)."""
import sys
from pathlib import Path

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTCollection, TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

TEXTS = ("First test program.  Press start to exit  "
         "Quillane's Test Program.  Press CTRL-C to exit  Shutting down...")


def main():
    folder, fonts = Path(sys.argv[1]), sys.argv[2:]
    classes = None
    if fonts and fonts[0].startswith("--classes="):
        classes, fonts = Path(fonts[0][len("--classes="):]), fonts[1:]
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
    cff_font(made[0], folder / "cff.otf")
    (folder / "bitmap.bdf").write_text(bdf_font())
    if classes:
        font_classes(made[0], folder / "cff.otf", classes)


def font_classes(truetype, cff, folder):
    """Each kind of font FreeType opens here, sound and made unsafe (every
    pair of the texts' letters kerned back 32768 units, a low ascender):
    TrueType, CFF, a collection, WOFF, WOFF2; and BDF, sound."""
    folder.mkdir(parents=True, exist_ok=True)
    for safety in ("sound", "unsafe"):
        fonts = {"truetype": TTFont(str(truetype)), "cff": TTFont(str(cff))}
        if safety == "unsafe":
            for font in fonts.values():
                make_unsafe(font)
        fonts["truetype"].save(str(folder / f"{safety}-truetype.ttf"))
        fonts["cff"].save(str(folder / f"{safety}-cff.otf"))
        collection = TTCollection()
        collection.fonts = [fonts["truetype"], fonts["cff"]]
        collection.save(str(folder / f"{safety}-collection.ttc"))
        for flavor in ("woff", "woff2"):
            fonts["truetype"].flavor = flavor
            fonts["truetype"].save(str(folder / f"{safety}-truetype.{flavor}"))
        fonts["truetype"].flavor = None
    (folder / "sound-bitmap.bdf").write_text(bdf_font())


def make_unsafe(font):
    cmap = font.getBestCmap()
    pairs = {}
    for text in TEXTS.split("  "):
        for left, right in zip(text, text[1:]):
            if ord(left) in cmap and ord(right) in cmap:
                pairs[(cmap[ord(left)], cmap[ord(right)])] = -32768
    kern = newTable("kern")
    kern.version = 0
    subtable = KernTable_format_0()
    subtable.version, subtable.length, subtable.coverage = 0, None, 1
    subtable.kernTable = pairs
    kern.kernTables = [subtable]
    font["kern"] = kern
    font["hhea"].ascent = 200


def cff_font(source_path, path):
    """The font's outlines as CFF charstrings, with its metrics, map and
    kern table."""
    source = TTFont(str(source_path))
    glyphs = source.getGlyphSet()
    order = source.getGlyphOrder()
    charstrings = {}
    for name in order:
        pen = T2CharStringPen(source["hmtx"][name][0], glyphs)
        glyphs[name].draw(pen)
        charstrings[name] = pen.getCharString()
    builder = FontBuilder(source["head"].unitsPerEm, isTTF=False)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(source.getBestCmap())
    builder.setupCFF("FuzzSeed-CFF", {"FullName": "Fuzz Seed CFF"}, charstrings, {})
    builder.setupHorizontalMetrics({name: source["hmtx"][name] for name in order})
    builder.setupHorizontalHeader(ascent=source["hhea"].ascent,
                                  descent=source["hhea"].descent)
    builder.setupNameTable({"familyName": "Fuzz Seed CFF", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    if "kern" in source:
        builder.font["kern"] = source["kern"]
    builder.save(str(path))


def bdf_font():
    """A BDF font of 8 by 13 pixels: every printable ASCII letter a box."""
    lines = ["STARTFONT 2.1",
             "FONT -misc-seed-medium-r-normal--13-120-75-75-c-80-iso10646-1",
             "SIZE 12 75 75", "FONTBOUNDINGBOX 8 13 0 -2", "STARTPROPERTIES 4",
             "FONT_ASCENT 11", "FONT_DESCENT 2", 'CHARSET_REGISTRY "ISO10646"',
             'CHARSET_ENCODING "1"', "ENDPROPERTIES", "CHARS 95"]
    for code in range(32, 127):
        lines += [f"STARTCHAR U+{code:04X}", f"ENCODING {code}", "SWIDTH 615 0",
                  "DWIDTH 8 0", "BBX 8 13 0 -2", "BITMAP"]
        lines += ["81"] * 13 + ["ENDCHAR"]
    return "\n".join(lines + ["ENDFONT", ""])


if __name__ == "__main__":
    main()
