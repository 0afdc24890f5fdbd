// Announces each navigation of the top document to the navigation guard, and tells it when the
// user clicks in the top document. Runs in the bridge's isolated world, before the page's own
// scripts, so that it hears each navigation and click first; the page can neither reach the
// handlers nor stop the events from reaching these listeners. Moves within the document load
// nothing and are not announced. Clicks inside frames stay in the frames' own documents and are
// never heard here.
//
// This file is one function; the shell calls it with { handlerName, clickHandlerName,
// clickQuietMs } as the top document starts: the handler names, the limit, and the round trip
// these messages begin, are in shell/src/core/navigation_protocol.hpp (steps 1 and 4).
(settings) => {
  'use strict';
  const { handlerName, clickHandlerName, clickQuietMs } = settings;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[handlerName];
  if (!handler || typeof navigation !== 'object' || navigation === null) return;
  navigation.addEventListener('navigate', (event) => {
    if (event.hashChange || event.destination.sameDocument) return;
    handler.postMessage(String(event.destination.url));
  });

  const clicks = handlers[clickHandlerName];
  if (!clicks) return;
  // One message for a burst of clicks: the policy needs the time of the latest, roughly.
  let last = -Infinity;
  const clicked = (event) => {
    if (!event.isTrusted) return;
    const now = performance.now();
    if (now - last < clickQuietMs) return;
    last = now;
    clicks.postMessage(true);
  };
  window.addEventListener('click', clicked, true);
  window.addEventListener('auxclick', clicked, true);
}
