// The isolated world's side of the command bridge: takes the link the page's `invoke` hands
// over, passes each call dispatched on it to the native side and answers back on it. Only this
// world can reach the handler, and only it knows the call secret.
//
// A call whose arguments are all in their JSON text goes to the handler as a message
// [command, args JSON text]. A call that carries byte arrays beside the text goes as a POST
// request to the window's call address (the secret follows the scheme's address), the bytes
// as they are in its body:
//   header (UTF-8 JSON of [secret, command, args JSON text, key 1, length 1, ...]), a NUL
//   byte, then the arrays one after another;
// answered with status 200 and the answer's JSON text, or with the refusal text.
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
      const id = call.id;
      let sent;
      try {
        const command = String(call.command);
        const args = String(call.args);
        const attached = call.attached;
        sent = Array.isArray(attached) && attached.length > 0
                   ? request(command, args, attached)
                   : handler.postMessage([command, args]);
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
