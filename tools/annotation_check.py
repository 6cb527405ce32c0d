#!/usr/bin/python3
"""Annotation check: how often the engine's annotation changes a reading where pinyin-pro, reading
the whole sentence in context, says otherwise.

Every sentence of the dev set (column 2 of pinyin-dev.tsv) goes through the engine's reading
corrector (build/tools/vorlen_annotate over the data folder); each character that comes out read
other than by its default reading of index.json is an annotation, and it is compared with the
reading that pinyin-pro gives that character inside the sentence. An annotation changes the
syllable when it differs from the default in more than the tone (了 le -> liǎo, 行 xíng -> háng);
the particle 了 read liǎo is counted on its own, since phrases read out of context give it most
often. Where pinyin-dev.sources.tsv lies beside the dev set, the syllables read there by hand are
compared too. Run it before and after every change of coredata/:

  /usr/bin/python3 tools/annotation_check.py [--data DIR] [--engine PATH] [--list] [FILE.tsv]

--list prints every syllable-changing annotation that pinyin-pro does not share, with its
sentence. The engine runs with an empty image cache of its own, so that no image built by
other code is mapped.
"""
import argparse
import collections
import json
import os
import subprocess
import tempfile

import notation
from build_coredata import TOOLS, pinyin_pro

ROOT = os.path.dirname(TOOLS)


def read_index(path):
    """(code point -> default reading, glyph code -> (code point, reading))."""
    with open(path, encoding="utf-8") as f:
        chars = json.load(f)["chars"]
    defaults = {entry["c"]: entry["d"] for entry in chars}
    glyphs = {code: (entry["c"], reading) for entry in chars for reading, code in entry["o"]
              if isinstance(code, int)}
    return defaults, glyphs


def read_dev(path):
    """The hanzi of each line, and the hand-checked syllables of sources.tsv beside it (or
    None for every line when that file is not there)."""
    with open(path, encoding="utf-8") as f:
        sentences = [line.rstrip("\r\n").split("\t")[1] for line in f if "\t" in line]
    sources = os.path.join(os.path.dirname(path), "pinyin-dev.sources.tsv")
    syllables = [None] * len(sentences)
    if os.path.exists(sources):
        with open(sources, encoding="utf-8") as f:
            header = f.readline().rstrip("\n").split("\t")
            column = header.index("syllables")
            rows = [line.rstrip("\r\n").split("\t")[column].split() for line in f]
        if len(rows) == len(sentences):
            syllables = rows
    return sentences, syllables


def annotate(engine, data_dir, sentences):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_DATA_HOME=os.path.join(home, "data"))
        out = subprocess.run([engine, "--data", data_dir], input="\n".join(sentences) + "\n",
                             capture_output=True, text=True, env=env, check=True).stdout
    lines = out.split("\n")[:-1]
    if len(lines) != len(sentences):
        raise SystemExit("vorlen_annotate gave %d lines for %d" % (len(lines), len(sentences)))
    return lines


def engine_readings(sentence, annotated, defaults, glyphs):
    """The reading of every character of the sentence as the engine annotated it; None for a
    character the index does not know."""
    mismatch = SystemExit("annotated text does not follow %s: %s" % (sentence, annotated))
    if len(annotated) != len(sentence):
        raise mismatch
    readings = []
    for ch, out in zip(sentence, annotated):
        if ord(out) in glyphs and glyphs[ord(out)][0] == ord(ch):
            readings.append(glyphs[ord(out)][1])
        elif out == ch:
            readings.append(defaults.get(ord(ch)))
        else:
            raise mismatch
    return readings


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", default=os.path.join(ROOT, "coredata"))
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "tools",
                                                         "vorlen_annotate"))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("dev", nargs="?",
                        default=os.path.join(ROOT, "..", "shared", "data", "pinyin-dev.tsv"))
    args = parser.parse_args()

    defaults, glyphs = read_index(os.path.join(args.data, "index.json"))
    sentences, hand = read_dev(args.dev)
    annotated = annotate(args.engine, args.data, sentences)
    in_context = pinyin_pro([], sentences)["words"]

    counts = collections.Counter()
    disagreements = collections.Counter()
    for sentence, out, hand_syllables in zip(sentences, annotated, hand):
        engine = engine_readings(sentence, out, defaults, glyphs)
        context = [notation.from_marked(r) for r in in_context[sentence]]
        if len(context) != len(sentence):
            raise SystemExit("pinyin-pro gave %d readings for %s" % (len(context), sentence))
        for i, ch in enumerate(sentence):
            default, reading = defaults.get(ord(ch)), engine[i]
            if ch == "了":
                counts["了"] += 1
                counts["了 le in context"] += context[i] == "le"
            if reading is None or reading == default:
                continue
            counts["annotations"] += 1
            counts["annotations agreeing"] += reading == context[i]
            if notation.toneless(reading) == notation.toneless(default):
                continue
            counts["syllable changes"] += 1
            counts["syllable changes agreeing"] += reading == context[i]
            if hand_syllables is not None:
                counts["syllable changes with the hand-read syllable"] += (
                    notation.toneless(reading) == hand_syllables[i])
            if ch == "了" and context[i] == "le":
                counts["了 liǎo where in context le"] += 1
            if reading != context[i]:
                disagreements[(ch, reading, context[i])] += 1
                if args.list:
                    print("%s\t%s %s, in context %s" % (sentence, ch, reading, context[i]))

    def share(part, whole):
        return "%d of %d (%.1f %%)" % (counts[part], counts[whole],
                                      100.0 * counts[part] / max(1, counts[whole]))

    print("Annotation check over %s: %d sentences" % (os.path.basename(args.dev), len(sentences)))
    print("  annotations (reading other than the default)  %d" % counts["annotations"])
    print("    the same reading as pinyin-pro in context    %s" % share(
        "annotations agreeing", "annotations"))
    print("  syllable-changing annotations                 %d" % counts["syllable changes"])
    print("    the same reading as pinyin-pro in context    %s" % share(
        "syllable changes agreeing", "syllable changes"))
    print("    disagreeing                                  %d" % (
        counts["syllable changes"] - counts["syllable changes agreeing"]))
    if any(h is not None for h in hand):
        print("    the hand-read syllable of the dev set        %s" % share(
            "syllable changes with the hand-read syllable", "syllable changes"))
    print("  了: %d, le in context %d, annotated liǎo there %d" % (
        counts["了"], counts["了 le in context"], counts["了 liǎo where in context le"]))
    print("  disagreeing most often (character, annotated, in context, times):")
    for (ch, reading, context), n in sorted(disagreements.items(),
                                            key=lambda item: (-item[1], item[0]))[:12]:
        print("    %s %s %s %d" % (ch, reading, context, n))


if __name__ == "__main__":
    main()
