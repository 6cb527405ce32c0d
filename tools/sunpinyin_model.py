"""Reads the open-gram word model of Debian's sunpinyin-data: its unigram and bigram tables,
dumped to text by `tslminfo -v -p` (Debian sunpinyin-utils), with the word ids turned into words
through the lexicon of pydict_sc.bin.

pydict_sc.bin starts with three little-endian u32: the number of words, one more count, and the
offset of the string block, which holds every word as UCS-4 code points ending in a 0; a word
id is the index of its string there. The dump has one section per order ("\\1-gram\\71759"),
whose lines are `id... probability backoff (node, node)`.
"""
import array
import struct
import subprocess


def read_lexicon(path):
    with open(path, "rb") as f:
        data = f.read()
    _, _, offset = struct.unpack_from("<III", data)
    units = array.array("I")
    if units.itemsize != 4 or struct.pack("=I", 1) != struct.pack("<I", 1):
        raise SystemExit("pydict_sc.bin: reading it needs 4-byte little-endian units")
    units.frombytes(data[offset:offset + (len(data) - offset) // 4 * 4])
    words, current = [], []
    for unit in units:
        if unit == 0:
            words.append("".join(map(chr, current)))
            current = []
        else:
            current.append(unit)
    return words


def read_model(model_path, lexicon_path, dump_path):
    """(unigrams, bigrams): word -> probability, and (first, second) -> probability of second
    after first, for the pairs the model stores."""
    with open(dump_path, "w", encoding="utf-8") as out:
        subprocess.run(["tslminfo", "-v", "-p", model_path], stdout=out, check=True)
    words = read_lexicon(lexicon_path)
    unigrams, bigrams = {}, {}
    order = 0
    with open(dump_path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("\\"):
                order = int(line[1:line.index("-")])
                continue
            parts = line.split()
            if order == 1:
                unigrams[words[int(parts[0])]] = float(parts[1])
            elif order == 2:
                bigrams[(words[int(parts[0])], words[int(parts[1])])] = float(parts[2])
            elif order > 2:
                break
    return unigrams, bigrams
