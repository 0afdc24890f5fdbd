// Keeps a NUL in a notification's title or text from cutting off what follows it. The engine
// hands the window the title and the text as C strings, which end at the first NUL; the window
// drops control characters from both anyway, so the NULs go here, before the engine sees them.
//
// Runs in the page's own world of every frame, before the page's scripts, as that is where the
// page makes its notifications; what the page sees of the constructor is unchanged (a proxy of
// it). A page that goes around it only cuts its own text.
//
// This file is one function; the shell calls it with its settings, none so far ({}), as each
// document starts.
(settings) => {
  'use strict';
  const Original = window.Notification;
  if (typeof Original !== 'function') return;
  const hasNul = (value) => typeof value === 'string' && value.includes('\0');
  const withoutNul = (value) => value.replaceAll('\0', '');
  const cleaned = (args) => {
    const [title, options] = args;
    const bodyHasNul = options !== null && typeof options === 'object' && hasNul(options.body);
    if (!hasNul(title) && !bodyHasNul) return args;
    const copy = [...args];
    if (hasNul(title)) copy[0] = withoutNul(title);
    // The page's other options are read through the prototype as from the page's object.
    if (bodyHasNul) copy[1] = Object.create(options, {body: {value: withoutNul(options.body)}});
    return copy;
  };
  const guarded = new Proxy(Original, {
    construct: (target, args, newTarget) => Reflect.construct(target, cleaned(args), newTarget),
  });
  window.Notification = guarded;
  Object.defineProperty(Original.prototype, 'constructor', {
    value: guarded, writable: true, configurable: true, enumerable: false,
  });
}
