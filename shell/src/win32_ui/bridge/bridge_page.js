// The page script of the Windows window's command bridge: defines window[globalName].invoke(
// command, args), which returns a Promise of the command's answer, with the refusals and texts
// of the Linux window's. Its calls go to the native side as web messages through the runtime's
// channel of the top document (core/web_message_call.hpp) and come back on it.
//
// This file is one function; the shell calls it with { globalName } as the top document starts,
// before any script of the page. Builtins and the channel are taken at that moment, so that
// later page scripts that replace them cannot see or bend the calls. The message is text made
// here of strings alone: no toJSON or getter a page puts on a prototype is asked while it is
// made, except those the arguments themselves reach through JSON.stringify, as on Linux for
// arguments the page script encodes itself. Answers are taken only from the runtime (trusted
// events), and call ids start at random, so that an answer meant for an earlier document of the
// view can never settle a call of this one.
(settings) => {
  'use strict';
  const { globalName } = settings;
  const apply = Reflect.apply;
  const freeze = Object.freeze;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toText = String;
  const PromiseOf = Promise;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const dataOf = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get;
  const trustedOf = (event) => event.isTrusted === true;
  const toWellFormed = String.prototype.toWellFormed;
  const errorText = (e) => toText(e !== null && typeof e === 'object' && 'message' in e ? e.message : e);

  const channel = window.chrome && window.chrome.webview;
  const post = channel ? channel.postMessage : undefined;
  const listen = channel ? channel.addEventListener : undefined;
  const connected = typeof post === 'function' && typeof listen === 'function';

  const pending = new Map();
  const seed = new Uint32Array(1);
  crypto.getRandomValues(seed);
  let lastId = seed[0] * 1024;

  const onAnswer = (event) => {
    if (!trustedOf(event)) return;
    const answer = apply(dataOf, event, []);
    if (answer === null || typeof answer !== 'object') return;
    const call = apply(mapGet, pending, [answer.id]);
    if (call === undefined) return;
    apply(mapDelete, pending, [answer.id]);
    if (answer.ok !== true) {
      call.reject(toText(answer.error));
      return;
    }
    let value;
    try {
      value = parse(answer.value);
    } catch (e) {
      call.reject('the answer of the command is not JSON');
      return;
    }
    call.resolve(value);
  };
  if (connected) apply(listen, channel, ['message', onAnswer]);

  const invoke = (command, args) => new PromiseOf((resolve, reject) => {
    let id = 0;
    try {
      if (!connected) {
        reject('the command bridge is not available');
        return;
      }
      lastId += 1;
      id = lastId;
      apply(mapSet, pending, [id, { resolve, reject }]);
      const name = apply(toWellFormed, toText(command), []);
      let text = args === undefined ? '{}' : stringify(args);
      if (typeof text !== 'string') text = 'null';
      apply(post, channel, ['{"id":' + id + ',"call":[' + stringify(name) + ',' +
                            stringify(text) + ']}']);
    } catch (e) {
      apply(mapDelete, pending, [id]);
      reject(errorText(e));
    }
  });

  Object.defineProperty(window, globalName, {
    value: freeze({ invoke }), enumerable: false, configurable: false, writable: false,
  });
}
