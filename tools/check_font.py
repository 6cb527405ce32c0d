#!/usr/bin/python3
"""Checks the annotation font against the committed index: its character map holds every glyph
code of index.json and every character of the 2013 table, and its name table gives family,
version and PostScript name. Exit status 1 with one line per problem. Run by CI:
`/usr/bin/python3 tools/check_font.py coredata`."""
import json
import os
import sys

from fontTools.ttLib import TTFont

FAMILY = "Selmaru-Pinyin-Kai-Simplified"
RESERVED = ("LXGW", "\u971e\u9e5c")  # the source font's reserved names (OFL condition 3)


def problems(coredata):
    tools = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(coredata, "index.json"), encoding="utf-8") as f:
        index = json.load(f)
    with open(os.path.join(tools, "data", "table2013.txt"), encoding="utf-8") as f:
        table = [ord(line.rstrip("\n")) for line in f]
    font = TTFont(os.path.join(coredata, FAMILY + ".ttf"), lazy=True)
    cmap = font.getBestCmap()

    codes = [(o[1], e["c"], o[0]) for e in index["chars"] for o in e["o"]
             if isinstance(o[1], int)]
    for code, cp, reading in codes:
        if code not in cmap:
            yield "glyph code U+%04X (%s %s) is not in the font" % (code, chr(cp), reading)
    for cp in table:
        if cp not in cmap:
            yield "%s (U+%04X) of the 2013 table is not in the font" % (chr(cp), cp)

    names = {}
    for record in font["name"].names:
        if record.platformID == 3:
            names[record.nameID] = record.toUnicode()
    for name_id in (1, 6):
        if names.get(name_id) != FAMILY:
            yield "name %d is %r, not %r" % (name_id, names.get(name_id), FAMILY)
    if not names.get(5, "").startswith("Version "):
        yield "name 5 (version) is %r" % names.get(5)
    for name_id, text in names.items():
        if name_id != 0 and any(r in text for r in RESERVED):
            yield "name %d holds a reserved font name of the source font" % name_id


def main():
    found = list(problems(sys.argv[1] if len(sys.argv) > 1 else "coredata"))
    for line in found[:50]:
        print("font check: " + line, file=sys.stderr)
    if found:
        sys.exit(1)
    print("font check: ok")


if __name__ == "__main__":
    main()
