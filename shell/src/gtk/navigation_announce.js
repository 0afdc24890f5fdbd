// Announces each navigation of the top document to the navigation guard. Runs in the bridge's
// isolated world, before the page's own scripts, so that it hears each navigation first; the
// page can neither reach the handler nor stop the event from reaching this listener. Moves
// within the document load nothing and are not announced.
//
// This file is one function; the shell calls it with { handlerName } as the top document
// starts.
(settings) => {
  'use strict';
  const { handlerName } = settings;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[handlerName];
  if (!handler || typeof navigation !== 'object' || navigation === null) return;
  navigation.addEventListener('navigate', (event) => {
    if (event.hashChange || event.destination.sameDocument) return;
    handler.postMessage(String(event.destination.url));
  });
}
