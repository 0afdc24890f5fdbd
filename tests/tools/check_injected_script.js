// Checks that each file given is what the shell injects: one function of one parameter, the
// settings the shell calls it with. The file is read in the parentheses the shell puts around
// it; defining the function runs none of it, so no page is needed.
'use strict';
const fs = require('fs');
const vm = require('vm');

let failed = false;
for (const file of process.argv.slice(2)) {
  let value;
  try {
    const text = `(${fs.readFileSync(file, 'utf8')}\n)`;
    value = new vm.Script(text, { filename: file }).runInNewContext({});
  } catch (e) {
    console.error(`${file}: ${e}`);
    failed = true;
    continue;
  }
  if (typeof value !== 'function' || value.length !== 1) {
    console.error(`${file}: the script is not one function of one parameter`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
