// Tells the permission prompts which document a request of the window's page may come from:
// the engine does not say which frame asks. Runs in the bridge's isolated world of the top
// document, before the page's own scripts: the page can neither read nor change what is kept
// here, and cannot forge the trusted events it counts.
//
// It keeps when the user's latest input (a press of a key, a button or a finger) reached the
// top document, and when the pointer or the focus last went into a frame, whose input this
// document never sees. The query answers a JSON text:
//   {"focus": <origin of the document that holds the focus>,
//    "pointer": <origin of the document under the pointer>,
//    "inputInTop": <the latest input reached the top document after anything went into a frame>}
// where an origin is null when the walk down the frames meets one this document cannot reach
// (a frame of another origin) or cannot look into.
//
// This file is one function; the shell calls it with { queryName } as the top document starts.
(settings) => {
  'use strict';
  const { queryName } = settings;
  const frameElements = ['iframe', 'frame', 'object', 'embed'];
  const isFrameElement = (node) => !!node && frameElements.includes(node.localName);
  let lastInput = -1;
  let wentIntoFrame = 0;

  for (const type of ['pointerdown', 'mousedown', 'keydown', 'touchstart']) {
    window.addEventListener(type, (event) => {
      if (event.isTrusted) lastInput = performance.now();
    }, true);
  }
  window.addEventListener('mouseover', (event) => {
    if (event.isTrusted && isFrameElement(event.target)) wentIntoFrame = performance.now();
  }, true);
  // The top window loses the focus to a frame (a click or a Tab into it).
  window.addEventListener('blur', (event) => {
    if (event.isTrusted && event.target === window && isFrameElement(document.activeElement))
      wentIntoFrame = performance.now();
  }, true);

  // The origin of the innermost document reached from the top by `pick` (the element of a
  // document that leads further down), or null.
  const walk = (pick) => {
    let doc = document;
    for (let depth = 0; depth < 64; ++depth) {
      const element = pick(doc);
      if (!isFrameElement(element)) return doc.defaultView ? doc.defaultView.origin : null;
      let inner = null;
      try {
        inner = element.contentDocument;
      } catch (e) {
        inner = null;
      }
      if (!inner) return null;
      doc = inner;
    }
    return null;
  };
  const focused = (doc) => doc.activeElement;
  const hovered = (doc) => {
    const chain = doc.querySelectorAll(':hover');
    return chain.length > 0 ? chain[chain.length - 1] : null;
  };

  window[queryName] = () => JSON.stringify({
    focus: walk(focused),
    pointer: walk(hovered),
    inputInTop: lastInput >= wentIntoFrame,
  });
}
