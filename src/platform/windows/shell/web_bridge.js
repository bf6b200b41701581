// The page bridge of a WebView2 window, added to every page at document creation: it gives
// window.__skydriftBridge.invoke(command, args). Each call gets an id and posts
// {id, command, args, bytes} (args as JSON text, or bytes=true with no text for an ArrayBuffer
// or a typed array); the host's reply names the id and settles that promise: {id, value} with
// JSON text resolves it, {id, error} rejects it with an Error of that message.
(() => {
  'use strict';
  const webview = window.chrome && window.chrome.webview;
  if (!webview || window.__skydriftBridge) return;
  const post = webview.postMessage.bind(webview);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const pending = new Map();
  let next = 1;
  const toError = (e) => new Error(e && e.message !== undefined ? e.message : String(e));
  webview.addEventListener('message', (event) => {
    const reply = event.data;
    if (!reply || typeof reply.id !== 'number' || !pending.has(reply.id)) return;
    const { resolve, reject } = pending.get(reply.id);
    pending.delete(reply.id);
    if (typeof reply.error === 'string') {
      reject(new Error(reply.error));
      return;
    }
    try {
      resolve(typeof reply.value === 'string' ? parse(reply.value) : null);
    } catch (e) {
      reject(toError(e));
    }
  });
  function invoke(command, args) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    let text = '';
    if (!bytes) {
      try {
        text = stringify(args === undefined ? {} : args);
      } catch (e) {
        return Promise.reject(toError(e));
      }
      if (text === undefined) text = 'null';
    }
    const id = next++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      try {
        post({ id, command: String(command), args: text, bytes });
      } catch (e) {
        pending.delete(id);
        reject(toError(e));
      }
    });
  }
  Object.defineProperty(window, '__skydriftBridge', {
    value: Object.freeze({ invoke }), writable: false, enumerable: false, configurable: false,
  });
})();
