"""The reading notation of the dictionary files: tone digit right after the letter that carries
the tone mark (zho1ng, ha3o, lve4, n2g), v for u-diaeresis, neutral tone without a digit.

Converts the two forms the sources use (tone-marked pinyin, trailing-digit pinyin) into it and
back into tone marks for the font.
"""
import re
import unicodedata

_MARKS = {"\u0304": "1", "\u0301": "2", "\u030c": "3", "\u0300": "4"}
_UNMARK = {v: k for k, v in _MARKS.items()}
_SHAPE = re.compile(r"^[a-z]+[1-4]?[a-z]*$")


def mark_index(toneless):
    """Index of the letter that carries the tone mark, or None when there is no vowel or
    syllabic nasal to carry it."""
    for vowel in ("a", "e"):
        if vowel in toneless:
            return toneless.index(vowel)
    if "ou" in toneless:
        return toneless.index("ou")
    last = max(toneless.rfind(v) for v in "iouv")
    if last >= 0:
        return last
    # Syllabic nasals: m (呣), n, ng (嗯), hm, hng carry the mark on m or n.
    if re.fullmatch(r"h?(m|ng?)", toneless):
        return len(toneless) - (2 if toneless.endswith("ng") else 1)
    return None


def is_reading(text):
    """Whether a text is a reading in the notation (letters, one optional digit at its place)."""
    if not _SHAPE.match(text):
        return False
    toneless = re.sub(r"[1-4]", "", text)
    at = mark_index(toneless)
    if at is None:
        return False
    digit = re.search(r"[1-4]", text)
    return digit is None or digit.start() == at + 1


def from_marked(marked):
    """"zhōng" -> "zho1ng", "lǜ" -> "lv4", "ńg" -> "n2g"; None for a form the notation cannot
    write (e-circumflex of 欸, capitals, anything but one syllable)."""
    out = []
    for ch in unicodedata.normalize("NFD", marked.strip().lower()):
        if ch in _MARKS:
            if not out:
                return None
            out.append(_MARKS[ch])
        elif ch == "\u0308":
            if not out or out[-1] != "u":
                return None
            out[-1] = "v"
        elif "a" <= ch <= "z":
            out.append(ch)
        else:
            return None
    text = "".join(out)
    # A mark on a letter other than the one the rule names (rare source typos) is moved there.
    return normalise(text)


def from_numbered(syllable):
    """CC-CEDICT and pinyin-pro's digit form: "zhong1" -> "zho1ng", "lu:4" -> "lv4",
    "r5" (erhua) -> "er", "de5" -> "de"; None when it is not one syllable."""
    s = syllable.strip().lower().replace("u:", "v").replace("ü", "v")
    if s in ("r5", "r"):
        return "er"
    m = re.fullmatch(r"([a-z]+)([0-5]?)", s)
    if not m:
        return None
    letters, tone = m.groups()
    return normalise(letters + (tone if tone in ("1", "2", "3", "4") else ""))


def normalise(text):
    """Any letters with at most one tone digit anywhere -> the digit at its place."""
    digits = re.findall(r"[1-4]", text)
    toneless = re.sub(r"[0-9]", "", text)
    if len(digits) > 1 or not re.fullmatch(r"[a-z]+", toneless):
        return None
    at = mark_index(toneless)
    if at is None:
        return None
    if not digits:
        return toneless
    return toneless[:at + 1] + digits[0] + toneless[at + 1:]


def to_marked(reading):
    """"zho1ng" -> "zhōng", "lv4" -> "lǜ": the form the font draws."""
    out = []
    for ch in reading:
        if ch in _UNMARK:
            out.append(_UNMARK[ch])
        elif ch == "v":
            out.append("u\u0308")
        else:
            out.append(ch)
    return unicodedata.normalize("NFC", "".join(out))


def toneless(reading):
    return re.sub(r"[0-9]", "", reading)
