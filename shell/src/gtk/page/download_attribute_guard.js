// Keeps line breaks of a link's download attribute from the engine. As a link with the
// attribute is followed, the engine makes a Content-Disposition header of its value to read the
// file name back, and a header value may not hold CR or LF: the header library refuses it with
// a critical warning, the name is lost and the link loads in its frame instead of downloading.
//
// Runs in an isolated world of every frame, before the page's scripts, so it hears each click
// first: the followed link's attribute loses its line breaks for the engine to read as the
// click ends, and gets its own value back in the next task. A link the page clicks without ever
// putting it in the document sends no click through the window and is not heard.
//
// This file is one function; the shell calls it with its settings, none so far ({}), as each
// document starts.
(settings) => {
  'use strict';
  const lineBreak = /[\r\n]/;
  window.addEventListener('click', (event) => {
    // The link that the click follows is the innermost one on the event's path.
    const link = event.composedPath().find(
      (node) => node instanceof Element && (node.localName === 'a' || node.localName === 'area'));
    if (!link || !link.hasAttribute('download')) return;
    const value = link.getAttribute('download');
    if (!lineBreak.test(value)) return;
    const cleaned = value.replace(/[\r\n]/g, '');
    link.setAttribute('download', cleaned);
    setTimeout(() => {
      if (link.getAttribute('download') === cleaned) link.setAttribute('download', value);
    }, 0);
  }, true);
}
