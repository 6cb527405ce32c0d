"""Builds the annotation font: every character drawn small under its pinyin, at its own code
point with its default reading and at each private-use glyph code with a further reading.

Called by build_coredata.py with the glyph list of the same run that writes index.json, so the
two cannot drift apart. Annotated glyphs are TrueType composites (a scaled reference to the
character's outline plus one reference per pinyin letter), so ten thousand of them cost little
more than the outlines they point at.
"""
import unicodedata

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

FAMILY = "Selmaru-Pinyin-Kai-Simplified"
COPYRIGHT = ("Copyright 2021-2023 LXGW (https://github.com/lxgw/LxgwWenKai). "
             "Copyright 2020 The Klee Project Authors (https://github.com/fontworks-fonts/Klee). "
             "Pinyin annotation: Copyright 2026 The Vorlen Authors.")
LICENSE = ("This Font Software is licensed under the SIL Open Font License, Version 1.1. "
           "This license is available with a FAQ at: https://openfontlicense.org")
# The upstream copyright must stay (OFL-1.1 condition 2), but its reserved font names may not
# name this modified font (condition 3): every other name record is checked for them.
RESERVED = ("LXGW", "\u971e\u9e5c")

# Layout in font units (em 1000, descent 120): the character is scaled into the lower part of
# the em and the pinyin sits in a band above it; the advance stays one em, so annotated text
# keeps the line height and width of plain text.
EM = 1000
HAN_SCALE = 0.72
HAN_SHIFT_Y = -34  # keeps the scaled character's bottom on the descent line (-120)
PINYIN_SCALE = 0.28
PINYIN_BASELINE = 650
PINYIN_MAX_WIDTH = 880  # "shuang" at full scale is wider: narrowed, it keeps a gap to the next

# Kept besides the characters: ASCII, the Latin letters pinyin is written with, CJK punctuation.
KEEP_RANGES = ((0x20, 0x7E), (0xA0, 0x24F), (0x300, 0x36F), (0x1E00, 0x1EFF),
               (0x3000, 0x303F), (0xFF00, 0xFFEF))


def _subset(source_path, keep_cps):
    font = TTFont(source_path, recalcTimestamp=False)
    options = subset.Options()
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "vhea", "vmtx", "VORG", "DSIG", "meta"]
    options.hinting = False
    options.glyph_names = True
    options.notdef_outline = True
    options.name_IDs = []
    options.recalc_timestamp = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(keep_cps))
    subsetter.subset(font)
    return font


def _pinyin_components(font, cmap, marked):
    """Components (glyph name, unscaled x) spelling a tone-marked reading, and its width."""
    hmtx = font["hmtx"]
    pieces, x = [], 0
    for ch in unicodedata.normalize("NFC", marked):
        # A letter without a precomposed glyph (m with grave) is drawn as the letter and its
        # combining mark; the mark's outline lies left of its origin, over the letter before.
        for part in ([ch] if ord(ch) in cmap else unicodedata.normalize("NFD", ch)):
            name = cmap.get(ord(part))
            if name is None:
                raise SystemExit("the font has no glyph for %r in the reading %s" % (part, marked))
            pieces.append((name, x))
            x += hmtx[name][0]
    return pieces, x


def _component(name, x, y, sx=1.0, sy=1.0):
    comp = GlyphComponent()
    comp.glyphName = name
    comp.x, comp.y = round(x), round(y)
    comp.flags = 0x4  # ROUND_XY_TO_GRID
    if sx != 1.0 or sy != 1.0:
        comp.transform = [[sx, 0], [0, sy]]
    return comp


def _annotated(font, cmap, han_name, marked):
    glyph = Glyph()
    glyph.numberOfContours = -1
    comps = [_component(han_name, EM * (1 - HAN_SCALE) / 2, HAN_SHIFT_Y, HAN_SCALE, HAN_SCALE)]
    pieces, width = _pinyin_components(font, cmap, marked)
    sx = min(PINYIN_SCALE, PINYIN_MAX_WIDTH / width)
    left = (EM - width * sx) / 2
    comps += [_component(name, left + x * sx, PINYIN_BASELINE, sx, PINYIN_SCALE)
              for name, x in pieces]
    glyph.components = comps
    return glyph


def _set_names(font, version):
    name = font["name"]
    name.names = []
    records = {0: COPYRIGHT, 1: FAMILY, 2: "Regular", 3: "%s:%s" % (FAMILY, version),
               4: FAMILY, 5: version, 6: FAMILY, 13: LICENSE,
               14: "https://openfontlicense.org"}
    for name_id, text in records.items():
        if name_id != 0 and any(r in text for r in RESERVED):
            raise SystemExit("name %d holds a reserved font name: %s" % (name_id, text))
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)


def build_font(source_path, out_path, version, defaults, glyph_codes):
    """defaults: [(code point, marked reading)]; glyph_codes: [(glyph code, code point, marked)].

    Writes the font and returns nothing; a reading the font cannot spell stops the build."""
    keep = {cp for cp, _ in defaults}
    for lo, hi in KEEP_RANGES:
        keep.update(range(lo, hi + 1))
    font = _subset(source_path, keep)
    cmap = font.getBestCmap()
    missing = [cp for cp, _ in defaults if cp not in cmap]
    if missing:
        raise SystemExit("the source font lacks %d characters, e.g. U+%04X" % (len(missing),
                                                                               missing[0]))
    glyf, hmtx = font["glyf"], font["hmtx"]
    order = font.getGlyphOrder()
    new_map = {}
    for cp, marked in defaults:
        new_map[cp] = ("ann%05X" % cp, cmap[cp], marked)
    for code, cp, marked in glyph_codes:
        new_map[code] = ("pua%04X" % code, cmap[cp], marked)
    for cp in sorted(new_map):
        name, han_name, marked = new_map[cp]
        glyph = _annotated(font, cmap, han_name, marked)
        order.append(name)
        glyf.glyphs[name] = glyph
        glyph.recalcBounds(glyf)
        hmtx[name] = (EM, glyph.xMin)
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    for table in font["cmap"].tables:
        if table.isUnicode():
            for cp in sorted(new_map):
                if cp <= 0xFFFF or table.format in (12, 13):
                    table.cmap[cp] = new_map[cp][0]
    font["post"].formatType = 3.0
    font["post"].extraNames = []
    font["post"].mapping = {}
    _set_names(font, version)
    font["head"].fontRevision = float(version.split()[-1])
    font.save(out_path)
