// The main world's side of the command bridge: defines window[globalName].invoke(command,
// args), which returns a Promise of the command's answer. It talks to the relay script of the
// isolated world by events on a private link, an element that is never put into the document:
// it is handed over once, while the document starts and before any script of the page runs,
// and no other script can reach it. Events on an element stay in the web process, where a
// MessageChannel's messages pass through another process; an event's detail crosses between
// the worlds as a structured clone.
//
// What a later script of the page can see of the calls of others. The arguments cross to the
// relay as they are, in the structured clone of the event's detail, which reads their own
// properties only (an own getter runs, as the caller made it); the relay encodes them with the
// builtins of its own world. So no getter, setter or toJSON a later script puts on a prototype
// sees or changes them. This has two sides a later script can still reach:
// - Arguments a structured clone cannot carry (a function, a symbol, a Proxy or a DOM object
//   anywhere in them; an object with a toJSON method of its own) are encoded here instead, with
//   the JSON.stringify taken below, which asks every object in them for toJSON through its
//   prototypes: a toJSON (or a getter of it) on Object.prototype sees those arguments and can
//   change them. So do getters of array indexes on the prototypes, for an array with holes.
// - An answer that is an object or an array is read for `then` as the call's promise settles,
//   as resolving any promise with an object does: a getter of `then` on Object.prototype or
//   Array.prototype sees that answer and can replace it. A caller that takes the answer with
//   Promise.prototype.then rather than `await` hands it to whatever that is by then.
// A structured clone keeps an object's own enumerable properties: a class instance goes as its
// own data (a toJSON of its class is not asked), a Date as its time, through the relay's
// Date.prototype.toJSON.
//
// This file is one function; the shell calls it with { globalName, connectEvent, readyEvent,
// callEvent, answerEvent } as the top document starts. Builtins are taken at that moment, so
// that later page scripts that replace them cannot see or bend the calls of others.
(settings) => {
  'use strict';
  const { globalName, connectEvent, readyEvent, callEvent, answerEvent } = settings;
  const apply = Reflect.apply;
  const freeze = Object.freeze;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toText = String;
  const PromiseOf = Promise;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const CustomEventOf = CustomEvent;
  const MouseEventOf = MouseEvent;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const unlisten = EventTarget.prototype.removeEventListener;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const preventedOf = Object.getOwnPropertyDescriptor(Event.prototype, 'defaultPrevented').get;
  const errorText = (e) => toText(e !== null && typeof e === 'object' && 'message' in e ? e.message : e);
  const isArray = Array.isArray;
  const keysOf = Object.keys;
  const protoOf = Object.getPrototypeOf;
  const defineProperty = Object.defineProperty;
  const plainProto = Object.prototype;
  const Bytes = Uint8Array;
  const wellFormed = String.prototype.isWellFormed;
  // Defines rather than assigns, so that no setter a page puts on a prototype sees the call.
  const defineAt = (target, key, value) =>
    defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
  const append = (list, value) => defineAt(list, list.length, value);

  const hasOwn = Object.hasOwn;
  const ownKeys = Reflect.ownKeys;
  const arrayProto = Array.prototype;
  // Whether reading a hole of a plain array asks no page code: no index on Array.prototype or
  // Object.prototype, and nothing put between them.
  const holesAskNoOne = () => {
    if (protoOf(arrayProto) !== plainProto) return false;
    const protos = [arrayProto, plainProto];
    for (let p = 0; p < 2; ++p) {
      const keys = ownKeys(protos[p]);
      for (let i = 0; i < keys.length; ++i) {
        const key = keys[i];
        if (typeof key === 'string' && toText(key >>> 0) === key) return false;
      }
    }
    return true;
  };

  // A large array of whole numbers 0..255 travels beside the JSON text as bytes: a quarter
  // of a megabyte as text of numbers costs the page, the transfer and the native side several
  // times more, and its structured clone to the relay as numbers several times more again.
  // Anything else in it, and every smaller array, goes as JSON. `ownOnly`: read nothing
  // through a prototype (see above), or leave the array as it is (the relay takes it out).
  const kMinAttached = 1024;
  const bytesOf = (value, ownOnly) => {
    if (!isArray(value) || value.length < kMinAttached) return null;
    if (ownOnly ? protoOf(value) !== arrayProto || hasOwn(value, 'toJSON') || !holesAskNoOne()
                : value.toJSON !== undefined)
      return null;
    const count = value.length;
    const bytes = new Bytes(count);
    for (let i = 0; i < count; ++i) {
      const item = value[i];
      if (typeof item !== 'number' || (item & 255) !== item) return null;
      bytes[i] = item;
    }
    return bytes;
  };

  // The call's arguments with their byte arrays taken out, plus [key, bytes, ...] of those;
  // an empty array stays in their place, so that the text alone decides every refusal of the
  // call and the same key order. Only a plain object's own values are taken out.
  const takeBytes = (args, ownOnly) => {
    const attached = [];
    if (args === null || typeof args !== 'object' || isArray(args) ||
        (ownOnly ? hasOwn(args, 'toJSON') : args.toJSON !== undefined))
      return { args, attached };
    const proto = protoOf(args);
    if (proto !== plainProto && proto !== null) return { args, attached };
    const keys = keysOf(args);
    const copy = {};
    for (let i = 0; i < keys.length; ++i) {
      const key = keys[i];
      let value = args[key];
      // A key the native side could not read back whole stays in the text with its value.
      const bytes = apply(wellFormed, key, []) ? bytesOf(value, ownOnly) : null;
      if (bytes !== null) {
        append(attached, key);
        append(attached, bytes);
        value = [];
      }
      defineAt(copy, key, value);
    }
    return { args: copy, attached };  // the same text as the object itself gives
  };

  // Arguments no structured clone carries: their JSON text, made here (see above).
  const encodeArgs = (args) => {
    if (args === undefined) return { text: '{}', attached: [] };
    const taken = takeBytes(args, false);
    let text = stringify(taken.args);
    if (typeof text !== 'string') text = 'null';
    return { text, attached: taken.attached };
  };

  const link = document.createElement('span');
  const pending = new Map();
  let lastId = 0;
  let connected = false;

  const onAnswer = (event) => {
    const answer = apply(detailOf, event, []);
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
  apply(listen, link, [answerEvent, onAnswer]);

  const connect = () => {
    if (connected) return;
    // Event settings without a prototype: reading the ones left out asks no page getter.
    const event = new MouseEventOf(connectEvent,
                                   { __proto__: null, relatedTarget: link, cancelable: true });
    apply(dispatch, window, [event]);
    if (apply(preventedOf, event, [])) {
      connected = true;
      apply(unlisten, window, [readyEvent, connect, true]);
    }
  };
  apply(listen, window, [readyEvent, connect, true]);
  connect();

  // Dispatches a call on the link; the relay takes it while it is dispatched, before this
  // returns, and says so by preventing the event's default. It cannot take one whose detail
  // no structured clone carries.
  const send = (detail) => {
    const event = new CustomEventOf(callEvent, { __proto__: null, detail, cancelable: true });
    apply(dispatch, link, [event]);
    return apply(preventedOf, event, []);
  };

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
      const name = toText(command);
      const taken = takeBytes(args, true);
      if (send({ id, command: name, args: taken.args, attached: taken.attached })) return;
      // Arguments no structured clone carries: their text is made here (see above).
      const encoded = encodeArgs(args);
      if (send({ id, command: name, text: encoded.text, attached: encoded.attached })) return;
      apply(mapDelete, pending, [id]);
      reject('the command bridge is not available');
    } catch (e) {
      apply(mapDelete, pending, [id]);
      reject(errorText(e));
    }
  });

  Object.defineProperty(window, globalName, {
    value: freeze({ invoke }), enumerable: false, configurable: false, writable: false,
  });
}
