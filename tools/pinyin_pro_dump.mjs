// Asks the npm package pinyin-pro for readings the builder cannot get from a data file: the
// default and all readings of single characters, and the in-context readings of words that no
// dictionary lists. Reads {"chars": [...], "words": [...]} on stdin, writes
// {"chars": {c: [default, [all...]]}, "words": {w: [reading per character]}} on stdout, tone-marked.
import { pinyin, polyphonic } from 'pinyin-pro';
import { readStdinJson } from './stdin_json.mjs';

const request = await readStdinJson();

const chars = {};
for (const c of request.chars) {
  chars[c] = [pinyin(c), polyphonic(c, { type: 'array' })[0] ?? []];
}
const words = {};
for (const w of request.words) {
  words[w] = pinyin(w, { type: 'array' });
}
process.stdout.write(JSON.stringify({ chars, words }));
