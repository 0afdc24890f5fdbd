// The Windows window's bridge page script (shell/src/win32_ui/bridge/bridge_page.js) in a
// stand-in of the top document: a runtime channel that records what is posted and delivers
// answers as message events. What the page sees: the call's message, the promise's value or
// refusal text, and what later page scripts cannot change.
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');
const { webcrypto } = require('crypto');

const file = process.argv[2];
const source = fs.readFileSync(file, 'utf8');

class MessageEvent {
  constructor(data, trusted) {
    this.stored = data;
    Object.defineProperty(this, 'isTrusted', { value: trusted });
  }
  get data() { return this.stored; }
}

// A new top document with the script run in it; `channel` false: the runtime gave none.
function page(channel = true) {
  const posted = [];
  const listeners = [];
  const context = vm.createContext({ MessageEvent, crypto: webcrypto });
  context.window = context;
  if (channel) {
    context.chrome = {
      webview: {
        postMessage(message) { posted.push(message); },
        addEventListener(type, listener) { if (type === 'message') listeners.push(listener); },
      },
    };
  }
  vm.runInContext(`(${source}\n)({ globalName: '__QUILLMARCH_IPC__' });`, context, { filename: file });
  const answer = (data, trusted = true) => {
    for (const listener of listeners) listener(new MessageEvent(data, trusted));
  };
  const sent = () => posted.map((text) => JSON.parse(text));
  return { context, posted, sent, answer, bridge: context.__QUILLMARCH_IPC__,
           run: (code) => vm.runInContext(code, context) };
}

// The outcome in this realm's values, so that it compares by structure.
const settle = (promise) => promise.then((value) => ({ value }), (error) => ({ error }))
  .then((outcome) => JSON.parse(JSON.stringify(outcome)));

async function main() {
  // A call goes as one text naming its id, command and argument text; its answer settles it.
  {
    const p = page();
    const cases = [
      { args: { text: 'hé' }, text: '{"text":"hé"}', answer: { ok: true, value: '{"a":[1]}' },
        settled: { value: { a: [1] } } },
      { args: undefined, text: '{}', answer: { ok: false, error: 'not allowed' },
        settled: { error: 'not allowed' } },
      { args: () => 1, text: 'null', answer: { ok: true, value: 'not json' },
        settled: { error: 'the answer of the command is not JSON' } },
      { args: [1, 2], text: '[1,2]', answer: { ok: false }, settled: { error: 'undefined' } },
    ];
    for (const c of cases) {
      const call = p.bridge.invoke('echo', c.args);
      const message = p.sent().pop();
      assert.deepStrictEqual(message.call, ['echo', c.text]);
      assert.ok(Number.isSafeInteger(message.id));
      p.answer({ id: message.id, ...c.answer });
      assert.deepStrictEqual(await settle(call), c.settled, JSON.stringify(c.text));
    }
    const ids = p.sent().map((m) => m.id);
    assert.strictEqual(new Set(ids).size, ids.length);
  }

  // Answers the runtime did not deliver, or for no call of this document, settle nothing.
  {
    const p = page();
    const call = p.bridge.invoke('echo', {});
    const { id } = p.sent()[0];
    p.answer({ id, ok: true, value: '"forged"' }, false);
    p.answer({ id: id + 1, ok: true, value: '"other"' });
    p.answer('not an object');
    p.answer({ id, ok: true, value: '"real"' });
    p.answer({ id, ok: true, value: '"again"' });
    assert.deepStrictEqual(await settle(call), { value: 'real' });
    // Another document of the view starts its ids elsewhere.
    const first = (q) => (q.bridge.invoke('echo', {}), q.sent()[0].id);
    assert.notStrictEqual(first(page()), first(page()));
  }

  // Refusals in the page: nothing is posted.
  {
    const p = page();
    const cyclic = {};
    cyclic.self = cyclic;
    const refused = await settle(p.bridge.invoke('echo', cyclic));
    assert.ok(typeof refused.error === 'string' && refused.error.length > 0, refused.error);
    assert.strictEqual(p.posted.length, 0);
    assert.deepStrictEqual(await settle(page(false).bridge.invoke('echo', {})),
                           { error: 'the command bridge is not available' });
  }

  // A command name is sent as well-formed text; later page scripts change nothing of the calls.
  {
    const p = page();
    p.bridge.invoke('\ud800echo', {});
    assert.strictEqual(p.sent()[0].call[0], '\ufffdecho');
    p.run(`JSON.stringify = () => '"bent"';
           String.prototype.toWellFormed = () => 'bent';
           Map.prototype.get = () => undefined;
           chrome.webview.postMessage = () => { throw new Error('bent'); };`);
    const call = p.bridge.invoke('echo', { a: 1 });
    const message = JSON.parse(p.posted[1]);
    assert.deepStrictEqual(message.call, ['echo', '{"a":1}']);
    p.answer({ id: message.id, ok: true, value: '2' });
    assert.deepStrictEqual(await settle(call), { value: 2 });
    const own = Object.getOwnPropertyDescriptor(p.context, '__QUILLMARCH_IPC__');
    assert.strictEqual(own.writable || own.configurable, false);
    assert.ok(Object.isFrozen(own.value));
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(e);
  process.exit(1);
});
