"""Phrase readings that the builder mends after taking them from the sources: the readings of
tools/data/word_readings.tsv, decided by hand, and the test of a dictionary's reading of a word
that only the word model brings in (coredata/README.md)."""
import notation

SCOPES = ("word", "end", "in")


def read_table(rows):
    """[(word, readings, scope)] from the rows of word_readings.tsv."""
    table = []
    for word, reading, scope, *_ in rows:
        readings = reading.split()
        if (len(readings) != len(word) or not all(map(notation.is_reading, readings))
                or scope not in SCOPES):
            raise SystemExit("word_readings.tsv: %s %s %s" % (word, reading, scope))
        table.append((word, readings, scope))
    return table


def apply_table(table, phrases, alone=None, cedict_words=()):
    """Gives each word of the table its reading in phrases (word -> readings).
    With alone (word -> the sources' reading of the word alone), also, as its scope says, the
    phrases that hold it where they read it so and no CC-CEDICT entry reads them: 这个东西
    follows 东西, 东西方 does not. Returns phrase -> the positions it set."""
    decided = {}
    for word, readings, scope in table:
        for phrase, given in phrases.items():
            if word not in phrase:
                continue
            if phrase == word:
                starts = [0]
            elif alone is None or scope == "word" or phrase in cedict_words or word not in alone:
                continue
            elif scope == "end":
                starts = [len(phrase) - len(word)] if phrase.endswith(word) else []
            else:
                starts = [i for i in range(len(phrase) - len(word) + 1)
                          if phrase.startswith(word, i)]
            for i in starts:
                if phrase != word and given[i:i + len(word)] != alone[word]:
                    continue
                phrases[phrase] = given = given[:i] + readings + given[i + len(word):]
                decided.setdefault(phrase, set()).update(range(i, i + len(word)))
    return decided


def part_reading(word, k, reading, phrases):
    """The reading that a shorter word inside word, as phrases reads it, gives position k, when
    it has another tone or syllable there than reading (负载均衡 fù zǎi: 负载 fù zài); None
    where no such word contradicts it. A neutral tone contradicts nothing: 早上好 zǎo shang
    keeps it against 上好 shàng hǎo. The longest such word decides, then the first."""
    if notation.toneless(reading) == reading:
        return None
    for length in range(len(word) - 1, 1, -1):
        for start in range(max(0, k - length + 1), min(k, len(word) - length) + 1):
            part = phrases.get(word[start:start + length])
            if part is None:
                continue
            own = part[k - start]
            if own != reading and notation.toneless(own) != own:
                return own
    return None
