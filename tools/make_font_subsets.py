#!/usr/bin/python3
"""Cuts the fonts the game ships down to the characters its texts use.

The Japanese, Korean and Chinese texts of assets/Localization/*.csv are drawn with Noto Sans
CJK (Debian's fonts-noto-cjk). The whole collection weighs 19 MB, so the game carries one
small TrueType font per language and weight (regular, bold) instead, holding:
  - every character of that language's column,
  - every character of the table outside Latin, Greek and Cyrillic (so a language's name in
    its own script, shown in every language's popup, can be drawn with any of the three),
  - printable ASCII (digits and signs that code puts into texts, such as a level number).
Outlines are converted from CFF to TrueType quadratics so every renderer (SDL_ttf, the
software rasteriser's stb_truetype) reads them the same way.

DejaVu Sans and DejaVu Sans Bold (Debian's fonts-dejavu-core, the default faces) keep their
outlines, metrics and kerning unchanged but only the scripts and signs a text of this game may
hold (DEJAVU_RANGES: Latin with Vietnamese, Greek, Cyrillic, punctuation, currency, arrows,
shapes, symbols and dingbats) plus every such character of the table; the hinting goes, as the
game's rasterisers never read it. That takes 1.4 MB (0.43 MB compressed) off every download of the game.

    make_font_subsets.py           # write assets/fonts/NotoSansCJK??[-Bold]-Lumora.ttf
    make_font_subsets.py --check   # build in memory, compare with the committed files
    make_font_subsets.py --list    # the characters each font gets, nothing written
    make_font_subsets.py --fonts DIR [--check]   # another fonts folder

Needs Debian's python3-fonttools (run with /usr/bin/python3), fonts-noto-cjk and
fonts-dejavu-core. The same table and source font always give the same bytes.
"""

import argparse
import csv
import glob
import io
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "assets", "Localization", "*.csv")
FONTS = os.path.join(ROOT, "assets", "fonts")
SOURCES = {
    "Regular": "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "Bold": "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
}

# The DejaVu faces: output font -> the Debian file it is cut from (byte for byte what the game
# shipped before it was cut).
DEJAVU = {
    "DejaVuSans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "DejaVuSans-Bold": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
}
DEJAVU_RANGES = [
    (0x20, 0x7E), (0xA0, 0x36F),      # Latin-1, Latin Extended-A and B, IPA, modifiers, combining marks
    (0x370, 0x3FF), (0x400, 0x52F),   # Greek, Cyrillic and its supplement
    (0x1E00, 0x1EFF),                 # Latin Extended Additional (Vietnamese)
    (0x2000, 0x22FF),                 # punctuation, super- and subscripts, currency, letterlike, numbers, arrows, maths
    (0x2500, 0x27BF),                 # box drawing, blocks, geometric shapes, symbols, dingbats
    (0xFB00, 0xFB06), (0xFFFD, 0xFFFD),
]

# Output font -> (the table's language, family name inside the collection, weight). The bold
# faces serve labels that ask for DejaVuSans-Bold.
SUBSETS = {
    "NotoSansCJKjp-Lumora": ("Japanese", "Noto Sans CJK JP", "Regular"),
    "NotoSansCJKkr-Lumora": ("Korean", "Noto Sans CJK KR", "Regular"),
    "NotoSansCJKsc-Lumora": ("Chinese", "Noto Sans CJK SC", "Regular"),
    "NotoSansCJKjp-Bold-Lumora": ("Japanese", "Noto Sans CJK JP", "Bold"),
    "NotoSansCJKkr-Bold-Lumora": ("Korean", "Noto Sans CJK KR", "Bold"),
    "NotoSansCJKsc-Bold-Lumora": ("Chinese", "Noto Sans CJK SC", "Bold"),
}


def fail(message):
    print("make_font_subsets: " + message, file=sys.stderr)
    sys.exit(1)


def read_tables():
    """{language: set of characters} over every table."""
    by_language = {}
    files = sorted(glob.glob(TABLES))
    if not files:
        fail("no table under " + os.path.dirname(TABLES))
    for path in files:
        with open(path, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f))
        if not rows:
            continue
        header = rows[0]
        for line, row in enumerate(rows[1:], start=2):
            if len(row) != len(header):
                fail("%s:%d: %d cells, the header has %d" % (path, line, len(row), len(header)))
            for language, text in zip(header[1:], row[1:]):
                by_language.setdefault(language, set()).update(text)
    return by_language


def is_plain_script(ch):
    """Latin, Greek, Cyrillic and their marks and punctuation: DejaVu draws them."""
    return ord(ch) < 0x2000 or 0x2000 <= ord(ch) <= 0x206F or 0x1E00 <= ord(ch) <= 0x1EFF


def characters(by_language):
    shared = set()
    for chars in by_language.values():
        shared.update(ch for ch in chars if not is_plain_script(ch))
    ascii_printable = {chr(c) for c in range(0x20, 0x7F)}
    out = {}
    for name, (language, _family, _weight) in SUBSETS.items():
        if language not in by_language:
            fail("the table has no %s column for %s" % (language, name))
        chars = set(by_language[language]) | shared | ascii_printable
        out[name] = sorted(ch for ch in chars if ch not in "\n\r\t")
    return out


def load_source(family, weight):
    from fontTools.ttLib import TTCollection

    source = SOURCES[weight]
    if not os.path.exists(source):
        fail(source + " is missing: apt-get install fonts-noto-cjk")
    for font in TTCollection(source, lazy=True).fonts:
        if font["name"].getDebugName(1) == family:
            return font
    fail("no face '%s' in %s" % (family, source))


def to_truetype(font):
    """Replaces the CFF outlines with quadratic glyf outlines of the same shapes."""
    from fontTools.pens.cu2quPen import Cu2QuPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import newTable

    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyph_set)
        # 1 unit of error on a 1000-unit em, reversed to TrueType's clockwise outer contours.
        glyph_set[name].draw(Cu2QuPen(pen, 1.0, reverse_direction=True))
        glyphs[name] = pen.glyph()
    font["loca"] = newTable("loca")
    glyf = font["glyf"] = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = glyphs
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    font["maxp"] = maxp = newTable("maxp")
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements", "maxPoints",
                  "maxContours", "maxCompositePoints", "maxCompositeContours", "maxComponentDepth"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    maxp.numGlyphs = len(order)
    font["head"].indexToLocFormat = 0
    font["head"].glyphDataFormat = 0
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order
    font.sfntVersion = "\x00\x01\x00\x00"
    return font


def dejavu_characters(by_language):
    chars = {chr(c) for lo, hi in DEJAVU_RANGES for c in range(lo, hi + 1)}
    for table_chars in by_language.values():
        chars.update(ch for ch in table_chars if is_plain_script(ch) and ch not in "\n\r\t")
    return sorted(chars)


def build_dejavu(name, chars):
    from fontTools import subset
    from fontTools.ttLib import TTFont

    source = DEJAVU[name]
    if not os.path.exists(source):
        fail(source + " is missing: apt-get install fonts-dejavu-core")
    font = TTFont(source)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = False
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(ch) for ch in chars])
    subsetter.subset(font)
    out = io.BytesIO()
    font.recalcTimestamp = False
    font.save(out, reorderTables=True)
    return out.getvalue()


def build(name, chars):
    from fontTools import subset

    if name in DEJAVU:
        return build_dejavu(name, chars)
    _language, family, weight = SUBSETS[name]
    font = load_source(family, weight)
    options = subset.Options()
    options.layout_features = ["kern", "liga", "locl", "ccmp", "palt", "halt"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = False
    options.desubroutinize = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(ch) for ch in chars])
    subsetter.subset(font)
    to_truetype(font)
    # Fixed dates: the same table always gives the same bytes.
    font["head"].modified = font["head"].created
    out = io.BytesIO()
    font.recalcTimestamp = False
    font.save(out, reorderTables=True)
    return out.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed fonts, write nothing")
    parser.add_argument("--list", action="store_true", help="print the characters of each font")
    parser.add_argument("--fonts", default=FONTS, help="the fonts folder to write or check (default assets/fonts)")
    args = parser.parse_args()
    try:
        import fontTools  # noqa: F401
    except ImportError:
        fail("python3-fonttools is missing (apt-get install python3-fonttools; run with /usr/bin/python3)")

    tables = read_tables()
    wanted = characters(tables)
    for name in DEJAVU:
        wanted[name] = dejavu_characters(tables)
    if args.list:
        for name, chars in wanted.items():
            print("%s: %d characters: %s" % (name, len(chars), "".join(c for c in chars if ord(c) > 0x7F)))
        return 0
    differing = []
    for name, chars in wanted.items():
        data = build(name, chars)
        path = os.path.join(args.fonts, name + ".ttf")
        if args.check:
            try:
                with open(path, "rb") as f:
                    committed = f.read()
            except OSError:
                committed = None
            if committed != data:
                differing.append(path if committed is not None else path + " (missing)")
            continue
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d characters, %d bytes" % (os.path.relpath(path, ROOT), len(chars), len(data)))
    if differing:
        for path in differing:
            print("differs from what the table needs: " + path, file=sys.stderr)
        print("run tools/make_font_subsets.py and commit the fonts", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
