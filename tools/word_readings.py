"""Phrase readings that the builder mends after taking them from the sources: the readings of
tools/data/word_readings.tsv, decided by hand, the readings of 只 and 朝 by their use, and the
test of a dictionary's reading of a word that only the word model brings in
(coredata/README.md)."""
import notation

SCOPES = ("word", "end", "in")

# 只 is the measure word zhī after a numeral or a word that counts or points (一只, 几只, 数只,
# 每只, 这只猫), and in set words where it counts animals or vessels as a whole (船只, 猪只),
# means "single" (只身, 只手遮天) or stands in the Cantonese 大只 "hefty"; elsewhere it is zhǐ
# "only" (只会, 我只, 只需). The word model brings in pieces of running text such as 我只 or 只会,
# which pinyin-pro's converter reads out of context with its first reading, zhī. 只猫 is the
# piece of 了一只猫 after 了一.
ZHI = "只"
ZHI_COUNTING = set("〇零一二三四五六七八九十百千万亿两俩双几数多余半这那哪每某整另首")
ZHI_SET_WORDS = {"船只", "舰只", "猪只", "牛只", "犬只", "猫只", "大只", "只身", "只手", "只眼",
                 "只猫"}  # two characters each

# 朝 is zhāo "morning" where the word sets it against the evening (朝三暮四, 朝令夕改, 朝歌夜弦,
# 朝九晚五): pinyin-pro's list reads two dozen such idioms cháo (朝令暮改, 朝不保暮), which is
# 朝 of the court or "facing" (朝廷, 朝南).
ZHAO = "朝"
ZHAO_EVENING = set("暮夕夜晚")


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


def zhi_readings(word, readings, set_phrase):
    """readings with each 只 of word read by its use (ZHI_COUNTING, ZHI_SET_WORDS); the same
    list where set_phrase, a dictionary's phrase of four characters or more, keeps the
    dictionary's reading (只鳞片爪 zhī, 只争朝夕 zhǐ)."""
    if ZHI not in word or (set_phrase and len(word) >= 4):
        return readings
    out = list(readings)
    for k, ch in enumerate(word):
        if ch != ZHI:
            continue
        counted = k > 0 and word[k - 1] in ZHI_COUNTING
        in_set_word = ((k > 0 and word[k - 1:k + 1] in ZHI_SET_WORDS)
                       or word[k:k + 2] in ZHI_SET_WORDS)
        out[k] = "zhi1" if counted or in_set_word else "zhi3"
    return out


def read_by_use(phrases, listed):
    """Reads 只 (zhi_readings) and 朝 beside the evening (ZHAO_EVENING) by their use in every
    phrase; listed: the dictionaries' words. Returns phrase -> the positions it set."""
    decided = {}
    for phrase, given in phrases.items():
        if ZHI in phrase:
            phrases[phrase] = given = zhi_readings(phrase, given, phrase in listed)
            decided[phrase] = {k for k, ch in enumerate(phrase) if ch == ZHI}
        if ZHAO in phrase and ZHAO_EVENING.intersection(phrase):
            positions = {k for k, ch in enumerate(phrase) if ch == ZHAO}
            phrases[phrase] = [
                "zha1o" if k in positions else r for k, r in enumerate(given)]
            decided.setdefault(phrase, set()).update(positions)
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
