#!/usr/bin/env node
// Feeds the same addresses to Node's URL class and to urltool and reports every field on
// which they disagree. Passes when all disagreements are among the known ones below.
//
//   node url_differential.js URLTOOL WPT_JSON CORPUS_TXT
//
// The corpus has one input per line, written as the inside of a JSON string (so "\t" or
// "\u0000" can be written); lines starting with "//" are comments. Each corpus input is
// parsed alone and against every base in CORPUS_BASES.

'use strict';

const fs = require('node:fs');

const { describe, differences, askUrltool } = require('./url_compare.js');

const CORPUS_BASES = [
  'http://example.org/foo/bar?q#f',
  'file:///C:/dir/file',
  'sc://host/a/b',
  'about:blank',
];

// Inputs on which Node 20's bundled parser is known to differ from the URL Standard text
// and web-platform-tests data this project follows (against any base).
const CARET = 'the path percent-encode set includes "^"; Node 20 leaves it as it is';
const OPAQUE_SPACES = 'spaces that end an opaque path before "?" or "#" are dropped; Node 20 keeps them';
const KNOWN = new Map([
  ['non-special:opaque  ?hi', OPAQUE_SPACES],
  ['non-special:opaque  #hi', OPAQUE_SPACES],
  ["foo://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~", CARET],
  ["wss://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~", CARET],
  ['https://example.com/^`{}|<>"', CARET],
  ['../..', 'dot-dot that empties the path of a non-special base leaves "/"; Node 20 leaves ""'],
  ['relative#with-fragment-later',
   'a base with an opaque path takes only a bare "#fragment"; Node 20 resolves this input'],
  ['https://a\u0627.example/',
   'a label mixing a left-to-right letter with Arabic breaks the bidi rule (CheckBidi); ' +
   'Node 20 accepts it'],
]);

function loadCases(wptPath, corpusPath) {
  const cases = [];
  for (const test of JSON.parse(fs.readFileSync(wptPath, 'utf8'))) {
    if (typeof test === 'object') cases.push({ input: test.input, base: test.base, from: 'wpt' });
  }
  const lines = fs.readFileSync(corpusPath, 'utf8').split('\n');
  for (const [number, line] of lines.entries()) {
    if (line === '' || line.startsWith('//')) continue;
    let input;
    try {
      input = JSON.parse('"' + line + '"');
    } catch {
      throw new Error(`${corpusPath}:${number + 1}: not the inside of a JSON string`);
    }
    cases.push({ input, base: null, from: 'corpus' });
    for (const base of CORPUS_BASES) cases.push({ input, base, from: 'corpus' });
  }
  return cases;
}

function main() {
  const [urltool, wptPath, corpusPath] = process.argv.slice(2);
  if (!corpusPath) {
    console.error('usage: url_differential.js URLTOOL WPT_JSON CORPUS_TXT');
    process.exit(2);
  }
  const cases = loadCases(wptPath, corpusPath);
  const answers = askUrltool(urltool, cases);

  let unexpected = 0;
  const seenKnown = new Set();
  cases.forEach((c, i) => {
    const diff = differences(describe(c.input, c.base), answers[i]);
    if (diff.length === 0) return;
    const key = c.input;
    const known = KNOWN.has(key);
    if (known) seenKnown.add(key);
    else ++unexpected;
    console.log(`${known ? 'known' : 'NEW  '} ${c.from} input ${JSON.stringify(c.input)} base ${JSON.stringify(c.base)}`);
    for (const d of diff) console.log(`        ${d}`);
    if (known) console.log(`        why: ${KNOWN.get(key)}`);
  });
  for (const key of KNOWN.keys()) {
    if (!seenKnown.has(key)) console.log(`known disagreement no longer seen: ${JSON.stringify(key)}`);
  }
  console.log(`${cases.length} cases, ${seenKnown.size} known disagreements, ${unexpected} unexpected`);
  process.exit(unexpected === 0 ? 0 : 1);
}

main();
