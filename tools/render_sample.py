"""Renders a line of annotated text with the built font, so that a person can look at the
glyphs: the characters read by default at their own code points, the others at their glyph
codes, with the codes written underneath."""
from PIL import Image, ImageDraw, ImageFont

# (text, readings in the notation) of each sample word; the default reading needs no code.
SAMPLE = (("银行行长", ("yi2n", "ha2ng", "ha2ng", "zha3ng")), ("长大", ("zha3ng", "da4")),
          ("一下", ("yi2", "xia4")), ("不对", ("bu2", "dui4")), ("一天", ("yi4", "tia1n")))


def render_sample(font_path, out_path, defaults, codes):
    """defaults: code point -> default reading; codes: (code point, reading) -> glyph code."""
    words, notes = [], []
    for text, readings in SAMPLE:
        out = ""
        for ch, reading in zip(text, readings):
            if defaults[ord(ch)] == reading:
                out += ch
            else:
                code = codes[(ord(ch), reading)]
                out += chr(code)
                note = "%s %s U+%04X" % (ch, reading, code)
                if note not in notes:
                    notes.append(note)
        words.append(out)
    big = ImageFont.truetype(font_path, 72)
    small = ImageFont.truetype(font_path, 22)
    line = " / ".join(words)
    caption = "   ".join(notes)
    width = int(max(big.getlength(line), small.getlength(caption))) + 60
    image = Image.new("L", (width, 190), 255)
    draw = ImageDraw.Draw(image)
    draw.text((30, 20), line, font=big, fill=0)
    draw.text((30, 140), caption, font=small, fill=0)
    image.save(out_path, optimize=True)
