#!/usr/bin/env node
// Runs the inputs of URL fuzz corpora through Node's URL class and through urltool and lists
// where they differ. An input is a file: the address, or a base, one byte 0xFF and the address
// (as the url fuzz target reads it); files that are not UTF-8 are passed over.
//
//   node url_node_differential.js URLTOOL CORPUS_FOLDER...
//
// Differences of a kind that Node 20 is known to get wrong against the URL Standard are
// counted apart (see url_differential.js for the reasons); any other makes the run fail.

'use strict';

const fs = require('node:fs');
const path = require('node:path');

const { FIELDS, describe, differences, askUrltool } = require('../tests/tools/url_compare.js');

const decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

function loadCases(folders) {
  const cases = [];
  for (const folder of folders) {
    for (const name of fs.readdirSync(folder).sort()) {
      const bytes = fs.readFileSync(path.join(folder, name));
      const split = bytes.indexOf(0xff);
      try {
        if (split < 0) {
          cases.push({ file: name, input: decoder.decode(bytes), base: null });
        } else {
          cases.push({ file: name, base: decoder.decode(bytes.subarray(0, split)),
                       input: decoder.decode(bytes.subarray(split + 1)) });
        }
      } catch {
        // Not UTF-8: the two sides would not even see the same text.
      }
    }
  }
  return cases;
}

// Each kind names what Node 20 does and tells whether a difference is of that kind.
const has = (text, pattern) => pattern.test(text);
const KINDS = [
  {
    why: 'the path percent-encode set includes "^"; Node 20 leaves it as it is',
    test: (node, ours) => !node.failure && !ours.failure &&
      FIELDS.every((f) => node[f] === ours[f].replaceAll('%5E', '^')),
  },
  {
    why: 'spaces that end an opaque path before "?" or "#" are dropped; Node 20 keeps them',
    test: (node, ours) => !node.failure && !ours.failure &&
      node.pathname.trimEnd() === ours.pathname && / $/.test(node.pathname) &&
      (node.search !== '' || node.hash !== '' || node.href.includes('?') || node.href.includes('#')),
  },
  {
    why: 'a base with an empty query keeps its "?" for an input that is empty or only a ' +
         'fragment; Node 20 drops it',
    test: (node, ours, c) => !node.failure && !ours.failure && c.base !== null &&
      /^[\s]*(#|$)/.test(c.input) &&
      (ours.href.replace('?#', '#') === node.href || ours.href.replace(/\?$/, '') === node.href),
  },
  {
    why: 'dot-dot that empties the path of a non-special address leaves "/"; Node 20 leaves ""',
    test: (node, ours) => !node.failure && !ours.failure && ours.pathname === '/' &&
      node.pathname === '' && FIELDS.every((f) => f === 'href' || f === 'pathname' || node[f] === ours[f]),
  },
  {
    why: 'a label that breaks the bidi rule (CheckBidi) fails; Node 20 accepts it',
    test: (node, ours, c) => ours.failure && !node.failure &&
      has(c.input + (c.base || ''), /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/),
  },
];

function main() {
  const [urltool, ...folders] = process.argv.slice(2);
  if (folders.length === 0) {
    console.error('usage: url_node_differential.js URLTOOL CORPUS_FOLDER...');
    process.exit(2);
  }
  const cases = loadCases(folders);
  const answers = askUrltool(urltool, cases);
  let unexpected = 0;
  const known = new Map();
  cases.forEach((c, i) => {
    const node = describe(c.input, c.base);
    const diff = differences(node, answers[i]);
    if (diff.length === 0) return;
    const kind = KINDS.find((k) => k.test(node, answers[i], c));
    if (kind) {
      known.set(kind.why, (known.get(kind.why) || 0) + 1);
      return;
    }
    ++unexpected;
    console.log(`NEW ${c.file}: input ${JSON.stringify(c.input)} base ${JSON.stringify(c.base)}`);
    for (const d of diff) console.log(`      ${d}`);
  });
  for (const [why, count] of known) console.log(`known (${count}): ${why}`);
  console.log(`${cases.length} inputs, ${[...known.values()].reduce((a, b) => a + b, 0)} known ` +
              `differences, ${unexpected} unexpected`);
  process.exit(unexpected === 0 ? 0 : 1);
}

main();
