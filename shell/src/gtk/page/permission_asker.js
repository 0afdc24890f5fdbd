// Tells the permission prompts where the user's input may have gone: the engine does not say
// which frame asks. Runs in the bridge's isolated world of the top document, before the page's
// own scripts: the page can neither reach the handler nor forge the trusted events counted
// here, and a frame never sees this world.
//
// It posts a JSON text whenever what it knows changes, before the engine can pass on any
// request that the same input allows:
//   {"inputInTop": <the latest input (a press of a key, a button or a finger) reached the top
//                   document, and neither the pointer nor the focus went into a frame since>,
//    "inFrame": <the pointer or the focus is in a frame now>}
// A frame of any origin counts: from here, a frame's own input is never seen.
//
// The query cannot be asked at the time of a request: while the engine waits for the answer
// to a clipboard request, the page's process runs no script.
//
// This file is one function; the shell calls it with { handlerName } as the top document
// starts.
(settings) => {
  'use strict';
  const { handlerName } = settings;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[handlerName];
  if (!handler) return;
  const frameElements = ['iframe', 'frame', 'object', 'embed'];
  const isFrameElement = (node) => !!node && frameElements.includes(node.localName);

  let inputInTop = false;
  let pointerInFrame = false;
  let focusInFrame = false;
  let told = '';
  const tell = () => {
    const facts = JSON.stringify({ inputInTop, inFrame: pointerInFrame || focusInFrame });
    if (facts === told) return;
    told = facts;
    handler.postMessage(facts);
  };
  const trusted = (listener) => (event) => {
    if (event.isTrusted) listener(event);
  };

  for (const type of ['pointerdown', 'mousedown', 'keydown', 'touchstart']) {
    window.addEventListener(type, trusted(() => {
      inputInTop = true;
      tell();
    }), true);
  }
  window.addEventListener('mouseover', trusted((event) => {
    pointerInFrame = isFrameElement(event.target);
    if (pointerInFrame) inputInTop = false;
    tell();
  }), true);
  // The focus moves into a frame (a click or a Tab into it, a script) or back.
  const focusMoved = trusted(() => {
    focusInFrame = isFrameElement(document.activeElement);
    if (focusInFrame) inputInTop = false;
    tell();
  });
  for (const type of ['blur', 'focus', 'focusin']) window.addEventListener(type, focusMoved, true);
}
