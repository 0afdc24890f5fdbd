// What the two URL differential scripts share: how Node's URL and urltool describe an
// address, how they are compared field by field, and one batch call of `urltool parse`.

'use strict';

const { execFileSync } = require('node:child_process');

const FIELDS = ['href', 'protocol', 'username', 'password', 'host', 'hostname', 'port',
                'pathname', 'search', 'hash', 'origin'];

// Node's reading of `input` (against `base` unless it is null), or { failure: true }.
function describe(input, base) {
  let url;
  try {
    url = base === null ? new URL(input) : new URL(input, base);
  } catch {
    return { failure: true };
  }
  const out = {};
  for (const field of FIELDS) out[field] = url[field];
  return out;
}

// One line per field on which the two readings differ; none when they agree.
function differences(node, ours) {
  if (node.failure || ours.failure) {
    return node.failure && ours.failure ? [] :
      [`node ${node.failure ? 'fails' : 'parses as ' + node.href}, urltool ${ours.failure ? 'fails' : 'parses as ' + ours.href}`];
  }
  return FIELDS.filter((f) => node[f] !== ours[f])
    .map((f) => `${f}: node ${JSON.stringify(node[f])}, urltool ${JSON.stringify(ours[f])}`);
}

// urltool's reading of every case ({ input, base }), in order; exits the process with status 1
// when urltool does not answer each case with one line.
function askUrltool(urltool, cases) {
  const request = cases.map((c) => JSON.stringify({ input: c.input, base: c.base })).join('\n') + '\n';
  const answers = execFileSync(urltool, ['parse'], { input: request, maxBuffer: 1 << 30 })
    .toString('utf8').trimEnd().split('\n').map((l) => JSON.parse(l));
  if (answers.length !== cases.length) {
    console.error(`urltool answered ${answers.length} lines for ${cases.length} cases`);
    process.exit(1);
  }
  return answers;
}

module.exports = { FIELDS, describe, differences, askUrltool };
