// The isolated world's side of the command bridge: takes the channel the page's `invoke` hands
// over, passes each call to the native handler and answers back over the channel. Only this
// world can reach the handler.
//
// The message to the handler is an array of strings:
//   [command, args JSON text, key 1, base64 1, key 2, base64 2, ...]
// with one key and base64 text for each byte array the page sent beside the JSON text.
//
// This file is one function; the shell calls it with { handlerName, connectEvent, readyEvent }
// as the top document starts.
(settings) => {
  'use strict';
  const { handlerName, connectEvent, readyEvent } = settings;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[handlerName];
  if (!handler) return;
  const errorText = (e) => {
    if (typeof e === 'string') return e;
    if (e !== null && typeof e === 'object' && typeof e.message === 'string') return e.message;
    return String(e);
  };
  let port = null;
  window.addEventListener(connectEvent, (event) => {
    if (port !== null || !event.ports || event.ports.length !== 1) return;
    port = event.ports[0];
    event.preventDefault();
    event.stopImmediatePropagation();
    port.onmessage = (message) => {
      const call = message.data;
      if (call === null || typeof call !== 'object') return;
      const id = call.id;
      let sent;
      try {
        const message = [String(call.command), String(call.args)];
        const attached = call.attached;
        if (Array.isArray(attached)) {
          for (let i = 0; i + 1 < attached.length; i += 2) {
            if (!(attached[i + 1] instanceof Uint8Array)) throw new Error('malformed command call');
            message.push(String(attached[i]), attached[i + 1].toBase64());
          }
        }
        sent = handler.postMessage(message);
      } catch (e) {
        port.postMessage({ id, ok: false, error: errorText(e) });
        return;
      }
      sent.then((value) => port.postMessage({ id, ok: true, value }),
                (error) => port.postMessage({ id, ok: false, error: errorText(error) }));
    };
  }, true);
  window.dispatchEvent(new Event(readyEvent));
}
