// Second readings for the builder's check of the words that the word model brings in: those of
// @napi-rs/pinyin, an annotator with a dictionary and segmenter of its own, which reads the
// words it lists as words (成为 chéng wéi) and every other character by its own default (了吗
// le ma); and those of pinyin-pro, with the complete word list of @pinyin-pro/data loaded, over
// whole sentences, in context (明白了吗 míng bai le ma). Reads {"words": [...], "sentences":
// [...]} on stdin, writes {"napi": {word: [reading per character]}, "sentences": {sentence:
// [...]}} on stdout, tone-marked.
import { pinyin as napiPinyin } from '@napi-rs/pinyin';
import { pinyin, addDict } from 'pinyin-pro';
import CompleteDict from '@pinyin-pro/data/complete';
import { readStdinJson } from './stdin_json.mjs';

const request = await readStdinJson();

const napi = {};
for (const w of request.words) {
  napi[w] = napiPinyin(w, { style: 1, segment: true, segmenter: 'phrase' });
}
addDict(CompleteDict);
const sentences = {};
for (const s of request.sentences) {
  sentences[s] = pinyin(s, { type: 'array' });
}
process.stdout.write(JSON.stringify({ napi, sentences }));
