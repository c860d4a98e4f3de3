#!/usr/bin/env python3
"""Small real fonts as seeds for the font fuzzers: each font given cut down
(fontTools' subsetter) to the glyphs of the program's texts, its kern table
kept; a TrueType collection of the first two; the first as a CFF
(PostScript outline) font, in a Mac resource fork and as a Type 1 font; and
bitmap fonts: BDF (as its text), PCF (bdftopcf's) and a bitmap-only sfnt.

Usage: make_seeds.py FOLDER [--classes=FOLDER] FONT...
With --classes, also each kind of font, sound and unsafe, for the font
classes test (font_classes_test.sh)."""
import io
import os
import subprocess
import sys
from pathlib import Path

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools import t1Lib
from fontTools.misc.psCharStrings import T1CharString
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
    (folder / "truetype.rsrc").write_bytes(resource_fork(made[0].read_bytes()))
    type1_font(folder / "type1.pfa")
    bitmap_fonts(folder, "bitmap", 0)
    if classes:
        font_classes(made[0], folder / "cff.otf", classes)


def font_classes(truetype, cff, folder):
    """Each kind of font FreeType opens here, sound and made unsafe: every
    pair of the texts' letters kerned back 32768 units and a low ascender
    (TrueType, CFF, a collection, WOFF, WOFF2, a Mac resource fork); each
    small letter's box from 2000 units left of its origin up to the
    ascender, farther back than a capital advances (Type 1, which has no
    kerning without its AFM file); each small letter's bitmap 16 pixels
    left of its origin (BDF, PCF, a bitmap-only sfnt). SDL_ttf moves a
    text's first glyph right of the start, so the texts' capitals stay."""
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
        sfnt = io.BytesIO()
        fonts["truetype"].save(sfnt)
        (folder / f"{safety}-truetype.rsrc").write_bytes(resource_fork(sfnt.getvalue()))
        left = -2000 if safety == "unsafe" else 0
        type1_font(folder / f"{safety}-type1.pfa", left)
        bitmap_fonts(folder, f"{safety}-bitmap", -16 if safety == "unsafe" else 0)


def make_unsafe(font):
    cmap = font.getBestCmap()
    pairs = {}
    for text in TEXTS.split("  "):
        for left, right in zip(text, text[1:]):
            if ord(left) in cmap and ord(right) in cmap:
                pairs[(cmap[ord(left)], cmap[ord(right)])] = -32768
    font["kern"] = kern_table(pairs)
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


def bitmap_fonts(folder, stem, left):
    """A font of 8 by 13 pixels, every printable ASCII letter a box, the
    small letters' left edge LEFT pixels from their origin: as BDF, PCF and
    a bitmap-only sfnt."""
    (folder / f"{stem}.bdf").write_text(bdf_font(left))
    subprocess.run([os.environ.get("BDFTOPCF", "bdftopcf"), "-o", str(folder / f"{stem}.pcf"),
                    str(folder / f"{stem}.bdf")], check=True)
    bitmap_sfnt(left).save(str(folder / f"{stem}.otb"))


def bdf_font(left=0):
    """The bitmap font as BDF text."""
    lines = ["STARTFONT 2.1",
             "FONT -misc-seed-medium-r-normal--13-120-75-75-c-80-iso10646-1",
             "SIZE 12 75 75", f"FONTBOUNDINGBOX 8 13 {min(left, 0)} -2", "STARTPROPERTIES 4",
             "FONT_ASCENT 11", "FONT_DESCENT 2", 'CHARSET_REGISTRY "ISO10646"',
             'CHARSET_ENCODING "1"', "ENDPROPERTIES", "CHARS 95"]
    for code in range(32, 127):
        lines += [f"STARTCHAR U+{code:04X}", f"ENCODING {code}", "SWIDTH 615 0",
                  "DWIDTH 8 0", f"BBX 8 13 {small_left(chr(code), left)} -2", "BITMAP"]
        lines += ["81"] * 13 + ["ENDCHAR"]
    return "\n".join(lines + ["ENDFONT", ""])


def bitmap_sfnt(left=0):
    """The bitmap font as an sfnt with one 13-pixel strike (EBLC and EBDT)
    and no outlines, with a kern table that kerns nothing back."""
    names = [".notdef"] + [f"u{code:04X}" for code in range(32, 127)]
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: f"u{code:04X}" for code in range(32, 127)})
    builder.setupHorizontalMetrics({name: (615, 0) for name in names})
    builder.setupHorizontalHeader(ascent=846, descent=-154)
    builder.setupNameTable({"familyName": "Fuzz Seed Bitmap", "styleName": "Regular"})
    # SDL_ttf asks for the strike by its height and its width as FreeType
    # works it out from the average width: a square strike, so that it is found.
    builder.setupOS2(xAvgCharWidth=1000)
    builder.setupPost()
    font = builder.font
    font.sfntVersion = "\0\1\0\0"
    font["kern"] = kern_table({("u0046", "u0069"): 0})
    def metrics(name):
        return (f'<height value="13"/><width value="8"/>'
                f'<BearingX value="{small_left(chr(int(name[1:], 16)), left)}"/>'
                '<BearingY value="11"/><Advance value="8"/>')
    line = ('<ascender value="11"/><descender value="-2"/><widthMax value="8"/>'
            '<caretSlopeNumerator value="1"/><caretSlopeDenominator value="0"/>'
            '<caretOffset value="0"/><minOriginSB value="0"/><minAdvanceSB value="0"/>'
            '<maxBeforeBL value="11"/><minAfterBL value="-2"/><pad1 value="0"/>'
            '<pad2 value="0"/>')
    glyphs = names[1:]
    xml = ['<ttFont sfntVersion="\\x00\\x01\\x00\\x00" ttLibVersion="4.38">',
           '<EBLC><header version="2.0"/><strike index="0"><bitmapSizeTable>',
           f'<sbitLineMetrics direction="hori">{line}</sbitLineMetrics>',
           f'<sbitLineMetrics direction="vert">{line}</sbitLineMetrics>',
           '<colorRef value="0"/><startGlyphIndex value="1"/>',
           f'<endGlyphIndex value="{len(glyphs)}"/><ppemX value="13"/>',
           '<ppemY value="13"/><bitDepth value="1"/><flags value="1"/>',
           '</bitmapSizeTable>',
           f'<eblc_index_sub_table_1 imageFormat="1" firstGlyphIndex="1" '
           f'lastGlyphIndex="{len(glyphs)}">']
    xml += [f'<glyphLoc name="{name}"/>' for name in glyphs]
    xml += ['</eblc_index_sub_table_1></strike></EBLC>',
            '<EBDT><header version="2.0"/><strikedata index="0">']
    for name in glyphs:
        xml += [f'<ebdt_bitmap_format_1 name="{name}">',
                f'<SmallGlyphMetrics>{metrics(name)}</SmallGlyphMetrics>',
                f'<rawimagedata>{"81 " * 13}</rawimagedata>', '</ebdt_bitmap_format_1>']
    xml += ['</strikedata></EBDT></ttFont>']
    font.importXML(io.BytesIO("\n".join(xml).encode()))
    return font


def small_left(name, left):
    """Where a glyph's box starts: LEFT for a small letter, else 0."""
    return left if len(name) == 1 and name.islower() else 0


def kern_table(pairs):
    kern = newTable("kern")
    kern.version = 0
    subtable = KernTable_format_0()
    subtable.version, subtable.length, subtable.coverage = 0, None, 1
    subtable.kernTable = pairs
    kern.kernTables = [subtable]
    return kern


def resource_fork(sfnt):
    """A Mac resource fork holding SFNT as its one 'sfnt' resource: a
    header, the data (each resource after its length), and the map (a copy
    of the header, its type list and reference list)."""
    data = len(sfnt).to_bytes(4, "big") + sfnt
    map_length = 16 + 4 + 2 + 2 + 2 + 2 + (2 + 8) + 12
    header = b"".join(value.to_bytes(4, "big")
                      for value in (256, 256 + len(data), len(data), map_length))
    resource_map = (header + bytes(4 + 2 + 2) + (28).to_bytes(2, "big")
                    + map_length.to_bytes(2, "big")
                    + (0).to_bytes(2, "big")  # one type, less one
                    + b"sfnt" + (0).to_bytes(2, "big") + (10).to_bytes(2, "big")
                    + (128).to_bytes(2, "big") + (0xFFFF).to_bytes(2, "big")
                    + (0).to_bytes(4, "big") + bytes(4))
    return header + bytes(256 - len(header)) + data + resource_map


def type1_font(path, left=0):
    """A Type 1 font (PFA) of the printable ASCII letters, every one a box
    of 600 by 700 units advancing 615, the small letters' from LEFT units
    left of their origin."""
    names = ["space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
             "ampersand", "quoteright", "parenleft", "parenright", "asterisk",
             "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two",
             "three", "four", "five", "six", "seven", "eight", "nine", "colon",
             "semicolon", "less", "equal", "greater", "question", "at"]
    names += [chr(code) for code in range(ord("A"), ord("Z") + 1)]
    names += ["bracketleft", "backslash", "bracketright", "asciicircum",
              "underscore", "quoteleft"]
    names += [chr(code) for code in range(ord("a"), ord("z") + 1)]
    names += ["braceleft", "bar", "braceright", "asciitilde"]
    def box(name):
        x = small_left(name, left)
        return [x, 0, "rmoveto", 600 - x, 0, "rlineto", 0, 700, "rlineto",
                x - 600, 0, "rlineto", "closepath"]
    charstrings = {".notdef": T1CharString(program=[0, 615, "hsbw", "endchar"])}
    for name in names:
        charstrings[name] = T1CharString(program=[0, 615, "hsbw"] + box(name) + ["endchar"])
    font = t1Lib.T1Font.__new__(t1Lib.T1Font)
    font.encoding = "ascii"
    font.font = {
        "FontInfo": {"FullName": "Fuzz Seed Type 1", "FamilyName": "Fuzz Seed Type 1",
                     "Weight": "Regular", "ItalicAngle": 0, "isFixedPitch": False,
                     "UnderlinePosition": -100, "UnderlineThickness": 50},
        "FontName": "FuzzSeed-Type1", "Encoding": t1Lib.StandardEncoding,
        "PaintType": 0, "FontType": 1, "FontMatrix": [0.001, 0, 0, 0.001, 0, 0],
        "FontBBox": [min(left, 0), 0, 600, 700],
        "Private": {"RD": t1Lib.RD_value, "ND": t1Lib.ND_value, "NP": t1Lib.PD_value,
                    "Subrs": [], "OtherSubrs": [], "BlueValues": [0, 0, 700, 700],
                    "lenIV": 4, "password": 5839, "MinFeature": [16, 16]},
        "CharStrings": charstrings,
    }
    font.saveAs(str(path), "OTHER")


if __name__ == "__main__":
    main()
