// The isolated world's side of the command bridge: takes the link the page's `invoke` hands
// over, passes each call dispatched on it to the native side and answers back on it. Only this
// world can reach the handler, and only it knows the call secret.
//
// A call comes with its arguments as the page gave them (a structured clone in this world,
// the large byte arrays the page script could take out without asking page code beside them),
// which this script encodes with its own world's builtins, untouched by any page script; or,
// for arguments no structured clone carries, with the page script's text of them.
//
// A call whose arguments are all in their JSON text goes to the handler as a message; a call
// that carries byte arrays beside the text goes as a POST request to the window's call
// address, the bytes as they are in its body, answered with status 200 and the answer's JSON
// text, or with the refusal text. Both forms are described where they are decoded:
// shell/src/core/call_message.hpp.
//
// This file is one function; the shell calls it with { handlerName, callAddress, callSecret,
// connectEvent, readyEvent, callEvent, answerEvent } as the top document starts.
(settings) => {
  'use strict';
  const { handlerName, callAddress, callSecret, connectEvent, readyEvent, callEvent,
          answerEvent } = settings;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[handlerName];
  if (!handler) return;
  const errorText = (e) => {
    if (typeof e === 'string') return e;
    if (e !== null && typeof e === 'object' && typeof e.message === 'string') return e.message;
    return String(e);
  };
  const encoder = new TextEncoder();

  // A large array of whole numbers 0..255 travels beside the JSON text as bytes: a quarter
  // of a megabyte as text of numbers costs the page, the transfer and the native side several
  // times more. Anything else in it, and every smaller array, goes as JSON.
  const kMinAttached = 1024;
  const bytesOf = (value) => {
    if (!Array.isArray(value) || value.length < kMinAttached || value.toJSON !== undefined)
      return null;
    const count = value.length;
    const bytes = new Uint8Array(count);
    for (let i = 0; i < count; ++i) {
      const item = value[i];
      if (typeof item !== 'number' || (item & 255) !== item) return null;
      bytes[i] = item;
    }
    return bytes;
  };

  // The arguments as JSON text plus [key, bytes, ...] of the byte arrays taken out; the text
  // keeps an empty array in their place, so that it alone decides every refusal of the call
  // and the same key order. Only a plain object's own values are taken out. `args` is this
  // world's own copy: it is changed in place.
  const encodeArgs = (args) => {
    const attached = [];
    if (args === undefined) return { text: '{}', attached };
    if (args !== null && typeof args === 'object' && !Array.isArray(args) &&
        args.toJSON === undefined && Object.getPrototypeOf(args) === Object.prototype) {
      for (const key of Object.keys(args)) {
        // A key the native side could not read back whole stays in the text with its value.
        const bytes = key.isWellFormed() ? bytesOf(args[key]) : null;
        if (bytes === null) continue;
        attached.push(key, bytes);
        // Defined, not assigned: an own key "__proto__" stays a key.
        Object.defineProperty(args, key, { value: [] });
      }
    }
    let text = JSON.stringify(args);
    if (typeof text !== 'string') text = 'null';
    return { text, attached };
  };

  const request = (command, args, attached) => {
    const header = [callSecret, command, args];
    let size = 0;
    for (let i = 0; i + 1 < attached.length; i += 2) {
      const bytes = attached[i + 1];
      if (!(bytes instanceof Uint8Array)) throw new Error('malformed command call');
      header.push(String(attached[i]), bytes.length);
      size += bytes.length;
    }
    const head = encoder.encode(JSON.stringify(header));
    const body = new Uint8Array(head.length + 1 + size);
    body.set(head, 0);
    let at = head.length + 1;
    for (let i = 1; i < attached.length; i += 2) {
      body.set(attached[i], at);
      at += attached[i].length;
    }
    return fetch(callAddress, { method: 'POST', body, credentials: 'omit', cache: 'no-store',
                                redirect: 'error', referrerPolicy: 'no-referrer' })
      .then((response) => response.text().then((text) => {
        if (response.status !== 200) throw text;
        return text;
      }));
  };

  let link = null;
  const answer = (detail) => link.dispatchEvent(new CustomEvent(answerEvent, { detail }));
  window.addEventListener(connectEvent, (event) => {
    const offered = event.relatedTarget;
    if (link !== null || !(offered instanceof Element)) return;
    link = offered;
    event.preventDefault();
    event.stopImmediatePropagation();
    link.addEventListener(callEvent, (dispatched) => {
      const call = dispatched.detail;
      if (call === null || typeof call !== 'object') return;
      dispatched.preventDefault();  // taken
      const id = call.id;
      let sent;
      try {
        const command = String(call.command);
        const given = Array.isArray(call.attached) ? call.attached : [];
        let text = call.text;
        let attached = given;
        if (typeof text !== 'string') {
          const encoded = encodeArgs(call.args);
          text = encoded.text;
          attached = given.concat(encoded.attached);
        }
        sent = Array.isArray(attached) && attached.length > 0
                   ? request(command, text, attached)
                   : handler.postMessage([command, text]);
      } catch (e) {
        answer({ id, ok: false, error: errorText(e) });
        return;
      }
      sent.then((value) => answer({ id, ok: true, value }),
                (error) => answer({ id, ok: false, error: errorText(error) }));
    });
  }, true);
  window.dispatchEvent(new Event(readyEvent));
}
